// Makes the page's JavaScript files in a folder smaller in place, with
// Debian's terser (node-terser, found through NODE_PATH): local names
// shortened and dead code dropped, while every property name, import, export
// and string stays as written, so nothing that reaches into a module by name
// (the page's test, the loader's Module["..."], a module's imports) changes.
// A licence comment (/*! or @license) is kept.
//
//   NODE_PATH=DIR node minify.mjs FILE...
import { readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { minify } = require('terser');

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node minify.mjs FILE...');
  process.exit(2);
}
for (const file of files) {
  const source = await readFile(file, 'utf8');
  const result = await minify(source, {
    module: true,
    ecma: 2020,
    compress: { passes: 2 },
    mangle: true,
    format: { comments: 'some' },
  });
  if (typeof result.code !== 'string' || result.code.length === 0) {
    console.error(`minify.mjs: ${file}: nothing came out`);
    process.exit(1);
  }
  await writeFile(file, result.code);
}
