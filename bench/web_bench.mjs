// The page's figures, side by side in one run (a measurement, not a test):
//   - startri 32767 drawn to the end in the page (from the Enter that ends
//     the height to the program's wait for its last line, every frame shown)
//     beside the native startri in an 80x25 tmux pane (its keys from a pipe,
//     timed inside the pane, as bench_startri does); best of RUNS each;
//   - the break key in the middle of that drawing: from just before Ctrl-C
//     to the program's end with everything shown, beside a frame (1/60 s);
//   - the page's own code (its HTML, CSS, JavaScript and the four programs'
//     modules; xterm.js aside), compressed with gzip -9 and brotli.
//
//   node web_bench.mjs SITE_DIR NATIVE_STARTRI NODE_MODULES [RUNS]
//
// WEB_ENGINE chooses the browser (tests/web/browser.mjs): chromium (the
// default), firefox or webkit.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

import { engineLabels, openPage, startProgram } from '../tests/web/browser.mjs';

const [site, startri, nodeModules, runsArg] = process.argv.slice(2);
if (!site || !startri || !nodeModules) {
  console.error('usage: node web_bench.mjs SITE_DIR NATIVE_STARTRI NODE_MODULES [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg ?? 3);
const engine = process.env.WEB_ENGINE ?? 'chromium';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The native run in a pane of a private tmux server, in milliseconds.
function nativeInTmux() {
  const dir = mkdtempSync(join(tmpdir(), 'web-bench-'));
  const socket = join(dir, 'socket');
  try {
    const script = `start=$EPOCHREALTIME; printf '32767\\nok\\n' | '${startri}'; end=$EPOCHREALTIME; ` +
      `echo $(( \${end/./} - \${start/./} )) > '${dir}/time.tmp'; mv '${dir}/time.tmp' '${dir}/time'`;
    execFileSync('tmux', ['-S', socket, '-f', '/dev/null', 'new-session', '-d', '-x', '80', '-y', '25',
      `env LANG=C.UTF-8 TERM=screen bash -c "${script.replace(/[$"\\]/g, '\\$&')}"`]);
    const file = join(dir, 'time');
    for (let i = 0; i < 6000 && !existsSync(file); i++) execFileSync('sleep', ['0.02']);
    return Number(readFileSync(file, 'utf8')) / 1000;
  } finally {
    spawnSync('tmux', ['-S', socket, 'kill-server']);
    rmSync(dir, { recursive: true, force: true });
  }
}

async function typeHeight(page) {
  await page.keyboard.type('32767');
  await page.keyboard.press('Enter');
}

// The page's run, in milliseconds.
async function inPage(page) {
  await startProgram(page, 'startri');
  await typeHeight(page);
  await page.waitForFunction(() => window.page.times().waiting > window.page.times().typed,
    { timeout: 600000, polling: 50 });
  const t = await page.evaluate(() => window.page.times());
  return t.waiting - t.typed;
}

// From the break key to the end, in milliseconds.
async function breakInPage(page) {
  await startProgram(page, 'startri');
  await typeHeight(page);
  await sleep(400);
  // From a moment the page had its turn, just before the key: the key then
  // waits for the program's next turn, as a real one would.
  const before = await page.evaluate(() => performance.now());
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.page.state() === 'ended', { timeout: 60000, polling: 10 });
  const t = await page.evaluate(() => window.page.times());
  return { fromKey: t.ended - t.signal, fromPress: t.ended - before };
}

function ownCode() {
  const files = readdirSync(site).filter((f) => statSync(join(site, f)).isFile());
  let raw = 0, gz = 0, br = 0;
  for (const f of files) {
    const bytes = readFileSync(join(site, f));
    raw += bytes.length;
    gz += gzipSync(bytes, { level: 9 }).length;
    br += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return { files: files.length, raw, gz, br };
}

const opened = await openPage(site, nodeModules, 'startri', engine);
const best = { page: Infinity, native: Infinity };
const breaks = [];
try {
  for (let i = 0; i < runs; i++) {
    // Interleaved, so a change in the machine's load falls on both alike.
    best.page = Math.min(best.page, await inPage(opened.page));
    best.native = Math.min(best.native, nativeInTmux());
    breaks.push(await breakInPage(opened.page));
  }
} finally {
  await opened.close();
}
const size = ownCode();
const kb = (n) => (n / 1024).toFixed(1);
console.log(`startri 32767, best of ${runs}                       ms`);
console.log(`  in the page (${engineLabels[engine]})`.padEnd(46) + best.page.toFixed(1).padStart(9));
console.log(`  native, in an 80x25 tmux pane              ${best.native.toFixed(1).padStart(9)}`);
console.log(`  page / native = ${(best.page / best.native).toFixed(3)} (target at most 1.5)`);
const worst = (key) => Math.max(...breaks.map((b) => b[key])).toFixed(1);
console.log('the break key mid-drawing, to the end with all shown (worst of the runs; a frame is 16.7 ms):');
console.log(`  from the key's arrival in the page            ${worst('fromKey').padStart(7)} ms`);
console.log(`  from just before the driver's key press       ${worst('fromPress').padStart(7)} ms ` +
  '(its key down and up each wait for a turn of the page)');
console.log(`the page's own code, ${size.files} files (xterm.js aside): ${kb(size.raw)} KiB, ` +
  `gzip -9 ${kb(size.gz)} KiB, brotli ${kb(size.br)} KiB (target under 100 KB compressed)`);
