// A small static file server for the page, on 127.0.0.1 only: for
// development and for the browser test. Any static server does as well; the
// page needs no headers of its own.
//
//   node serve.mjs SITE_DIR [PORT]    PORT: WEB_PORT, else 8080; 0 takes a free one
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves `root` on 127.0.0.1:`port`; resolves to the server once it listens.
export function serve(root, port = 0) {
  const base = resolve(root);
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = resolve(join(base, path));
    if (file !== base && !file.startsWith(base + sep)) {
      response.writeHead(403).end();
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [root, portArg] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node serve.mjs SITE_DIR [PORT]');
    process.exit(2);
  }
  const port = Number(portArg ?? process.env.WEB_PORT ?? 8080);
  const server = await serve(root, port).catch((e) => {
    console.error(e.code === 'EADDRINUSE'
      ? `serve.mjs: port ${port} of 127.0.0.1 is in use; WEB_PORT=<port> chooses another (0: any free one)`
      : `serve.mjs: cannot serve on 127.0.0.1:${port}: ${e.message}`);
    process.exit(1);
  });
  console.log(`Serving ${resolve(root)} at http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`);
}
