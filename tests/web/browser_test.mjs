// The page in a real browser against the native programs in a terminal.
//
// Serves the page on 127.0.0.1, drives one browser engine (browser.mjs:
// chromium, firefox or webkit) and, for each case, types the same keys into
// the page's terminal widget and into an 80x25 tmux pane running the native
// build's program; after every step it reads both screens back (every line,
// and the cursor) and compares them exactly, and at the end the exit
// statuses. The series programs' results for a table of accuracies are
// compared with the native programs' through a pipe. A case that needs what
// the engine cannot emulate says so and is counted as not run there. Prints
// Then the page for everyone: a phone's profile (its on-screen keys against
// the keys themselves in the pane, the screen in view), the keyboard alone,
// what a screen reader gets, an accessibility audit, and the page's small
// promises (the status, the address, a file). Prints "N passed, N failed";
// fails on any failure.
//
//   node browser_test.mjs --site DIR --native BUILD_DIR --node-modules DIR
//     [--engine chromium|firefox|webkit] [--only NAME]
//
// WEB_TEST_VERBOSE=1 names each case as it starts.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { cannotRun, EngineCannot, engines, openPage, startProgram } from './browser.mjs';
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const needed of ['site', 'native', 'node-modules']) {
  if (!args[needed]) {
    console.error('usage: node browser_test.mjs --site DIR --native BUILD_DIR --node-modules DIR ' +
      `[--engine ${engines.join('|')}] [--only NAME]`);
    process.exit(2);
  }
}
const engine = args.engine ?? 'chromium';

const native = {
  pisum: join(args.native, 'series/pisum'),
  harmsum: join(args.native, 'series/harmsum'),
  notecombo: join(args.native, 'intcon/notecombo'),
  startri: join(args.native, 'intcon/startri'),
};
for (const [name, path] of Object.entries(native)) {
  if (!existsSync(path)) {
    console.error(`no native ${name} at ${path}: build the default preset first`);
    process.exit(1);
  }
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// ---- The keys, as the page's widget and tmux name them ----

// A step is a list of keys: a string is typed text, an object a named key.
const key = (name) => ({ name });
const Enter = key('Enter'), Backspace = key('Backspace'), Escape = key('Escape'), Up = key('Up'), F1 = key('F1');
const ctrl = (letter) => ({ name: `C-${letter}` });
// The key given by the page's on-screen button that stands for it (its
// data-key), the pane typing the key itself.
const tap = (k, button) => ({ ...k, tap: button });

const puppeteerKeys = { Enter: 'Enter', Backspace: 'Backspace', Escape: 'Escape', Up: 'ArrowUp', F1: 'F1' };
const tmuxKeys = { Enter: 'Enter', Backspace: 'BSpace', Escape: 'Escape', Up: 'Up', F1: 'F1' };

async function typeInPage(page, keys) {
  for (const k of keys) {
    if (typeof k === 'string') {
      await page.keyboard.type(k);
    } else if (k.tap) {
      await page.tap(`#keys button[data-key=${JSON.stringify(k.tap)}]`);
    } else if (k.name.startsWith('C-')) {
      const letter = k.name.slice(2);
      await page.keyboard.down('Control');
      await page.keyboard.press(letter === '\\' ? 'Backslash' : `Key${letter.toUpperCase()}`);
      await page.keyboard.up('Control');
    } else {
      await page.keyboard.press(puppeteerKeys[k.name]);
    }
    // A lone Esc is told from a sequence by what follows within 50 ms.
    if (k.name === 'Escape') await sleep(150);
  }
}

// ---- The native program in a tmux pane ----

class Pane {
  constructor(program) {
    this.dir = mkdtempSync(join(tmpdir(), 'web-test-tmux-'));
    this.socket = join(this.dir, 'socket');
    // The shell traps the signal keys (a handler, so the program still gets
    // them), keeps the status and stays, so the last screen can be read.
    const q = (s) => `'${s.replace(/'/g, `'\\''`)}'`;
    const script = `trap : INT QUIT; ulimit -c 0; ${q(program)}; echo $? > ${q(this.dir)}/status.tmp; ` +
      `mv ${q(this.dir)}/status.tmp ${q(this.dir)}/status; exec sleep 600`;
    this.tmux(['new-session', '-d', '-x', '80', '-y', '25',
      `env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=screen sh -c ${q(script)}`,
      ';', 'set-option', '-g', 'remain-on-exit', 'on', ';', 'resize-window', '-x', '80', '-y', '25']);
  }
  tmux(words) {
    return execFileSync('tmux', ['-u', '-f', '/dev/null', '-S', this.socket, ...words], { encoding: 'utf8' });
  }
  async type(keys) {
    for (const k of keys) {
      if (typeof k === 'string') this.tmux(['send-keys', '-l', k]);
      else this.tmux(['send-keys', k.name.startsWith('C-') ? k.name : tmuxKeys[k.name]]);
      if (k.name === 'Escape') await sleep(150);
    }
  }
  screen() {
    const lines = this.tmux(['capture-pane', '-p', '-N']).split('\n').slice(0, 25).map((l) => l.trimEnd());
    while (lines.length < 25) lines.push('');
    const [x, y] = this.tmux(['display-message', '-p', '#{cursor_x} #{cursor_y}']).trim().split(' ').map(Number);
    return { lines, x, y };
  }
  status() {
    const file = join(this.dir, 'status');
    return existsSync(file) ? Number(readFileSync(file, 'utf8')) : null;
  }
  // The screen once it has stayed the same for a while (the program waits).
  async settled(ended) {
    let last = '', same = 0;
    for (let i = 0; i < 600; i++) {
      const now = JSON.stringify(this.screen());
      same = now === last ? same + 1 : 0;
      last = now;
      if (same >= 6 && (!ended || this.status() !== null)) return JSON.parse(now);
      await sleep(50);
    }
    throw new Error(`the native program never settled:\n${JSON.stringify(this.screen(), null, 1)}\nstatus ${this.status()}`);
  }
  close() {
    spawnSync('tmux', ['-S', this.socket, 'kill-server']);
    rmSync(this.dir, { recursive: true, force: true });
  }
}

// ---- The page ----

async function pageScreen(page) {
  return page.evaluate(() => {
    const b = window.page.terminal.buffer.active;
    const lines = [];
    for (let y = 0; y < 25; y++) lines.push(b.getLine(b.baseY + y).translateToString(true).trimEnd());
    return { lines, x: b.cursorX, y: b.cursorY };
  });
}

async function pageSettled(page) {
  await page.waitForFunction(() => ['waiting', 'ended'].includes(window.page.state()), { timeout: 120000, polling: 20 });
  return pageScreen(page);
}

// ---- The cases ----

// steps: each a list of keys, the screens compared after each; status: the
// exit status expected of both; loose: the steps whose screens depend on
// timing (the break key in mid-output), where both need only show the ^C;
// shellSays: what the pane's shell writes after the program's end.
const cases = [
  { name: 'pisum: refused answers, then a result and a key', program: 'pisum', status: 0,
    steps: [[], ['0,5', Enter], ['2', Enter], ['abc', Enter], ['0.001', Enter], ['x']] },
  { name: 'pisum: the line\'s editing keys', program: 'pisum', status: 0,
    steps: [['0.0x', Backspace, '01'], [ctrl('w')], ['25', Enter], [Up]] },
  { name: 'pisum: kill and Polish letters in the typed line', program: 'pisum', status: 0,
    steps: [['zażółć'], [Backspace, Backspace], [ctrl('u'), '0.5', Enter], [Escape]] },
  { name: 'pisum: Ctrl-C is the key 3 at the final wait', program: 'pisum', status: 0,
    steps: [['0.25', Enter], [ctrl('c')]] },
  { name: 'pisum: Ctrl-C in the line input ends it as the signal', program: 'pisum', status: 130,
    steps: [['0.1'], [ctrl('c')]] },
  { name: 'pisum: Ctrl-\\ in the line input quits', program: 'pisum', status: 131,
    steps: [['0.1'], [ctrl('\\')]], shellSays: 'Quit' },
  { name: 'harmsum: Ctrl-D on an empty line ends the input', program: 'harmsum', status: 1,
    steps: [['5', Enter], [ctrl('d')]] },
  { name: 'harmsum: a result, then a function key', program: 'harmsum', status: 0,
    steps: [['0.01', Enter], [F1]] },
  { name: 'notecombo: ten mixes, then a key', program: 'notecombo', status: 0,
    steps: [[], ['1 2 3 70', Enter], ['q']] },
  { name: 'notecombo: its pages, then the break key at a pause', program: 'notecombo', status: 255,
    steps: [['0 100 100 1000', Enter], [' '], ['b'], [ctrl('c')]] },
  { name: 'notecombo: a malformed number is run-time error 106', program: 'notecombo', status: 106,
    steps: [['2 5 abc 100', Enter]] },
  { name: 'notecombo: numbers over two lines, the recall keys', program: 'notecombo', status: 0,
    steps: [['1 2', Enter], [ctrl('f'), Backspace, Backspace, '3 70'], [Enter], ['k']] },
  { name: 'notecombo: the break key in the line input', program: 'notecombo', status: 255,
    steps: [['12 ą'], [ctrl('c')]] },
  { name: 'startri: a malformed height, a key, then a triangle', program: 'startri', status: 0,
    steps: [['piec', Enter], ['x'], ['5', Enter], ['ok', Enter]] },
  { name: 'startri: rows wider than the screen wrap at column 80', program: 'startri', status: 0,
    steps: [['41', Enter], [Enter]] },
  { name: 'startri: the line editor (Polish letters, Backspace, Esc, recall, the 126th character)',
    program: 'startri', status: 0,
    steps: [['7ł'], [Backspace], [Backspace, Backspace, '123'], [Escape], [' '.repeat(125) + '29'], [Enter],
      [ctrl('d'), ctrl('f')], [Enter]] },
  { name: 'startri: keys that are no characters are ignored', program: 'startri', status: 0,
    steps: [[Up, F1, ctrl('j'), '3'], [Enter], [ctrl('s'), ctrl('a'), Enter]] },
  { name: 'startri: Ctrl-\\ at the prompt quits', program: 'startri', status: 131,
    steps: [['12'], [ctrl('\\')]], shellSays: 'Quit' },
  { name: 'startri: the break key at the final line', program: 'startri', status: 255,
    steps: [['2', Enter], ['ab'], [ctrl('c')]] },
  // The drawing is mostly done within the pause, so the key comes at its
  // end or at its last line; breakMidDrawing has it surely in the drawing.
  { name: 'startri: the break key at the end of a long drawing', program: 'startri', status: 255,
    steps: [['30000', Enter], [ctrl('c')]], loose: [1], pauseBefore: { 1: 700 } },
];

// The phone's on-screen keys, each against the key it stands for in the pane.
const phoneCases = [
  { name: 'startri: Break on the screen at the end of a long drawing', program: 'startri', status: 255,
    steps: [['30000', Enter], [tap(ctrl('c'), 'Ctrl-C')]], loose: [1], pauseBefore: { 1: 700 } },
  { name: 'startri: Esc on the screen erases the line, Ctrl-D and Ctrl-F recall it, Enter ends it',
    program: 'startri', status: 0,
    steps: [['12'], [tap(Escape, 'Esc')], [tap(ctrl('d'), 'Ctrl-D')], [tap(ctrl('f'), 'Ctrl-F')],
      [tap(Enter, 'Enter')], [tap(Enter, 'Enter')]] },
  { name: 'notecombo: Quit on the screen', program: 'notecombo', status: 131,
    steps: [['1 2'], [tap(ctrl('\\'), 'Ctrl-\\')]], shellSays: 'Quit' },
  { name: 'harmsum: Erase line and Enter on the screen', program: 'harmsum', status: 0,
    steps: [['0.7'], [tap(ctrl('u'), 'Ctrl-U')], ['0.25', tap(Enter, 'Enter')], ['k']] },
  { name: 'pisum: End input on the screen', program: 'pisum', status: 1,
    steps: [['2', tap(Enter, 'Enter')], [tap(ctrl('d'), 'Ctrl-D')]] },
  { name: 'pisum: Interrupt on the screen', program: 'pisum', status: 130,
    steps: [['0.1'], [tap(ctrl('c'), 'Ctrl-C')]] },
];

// What the status line adds to each status, as the manual pages give it.
const statusMeanings = { 0: '', 1: 'input ended', 106: 'run-time error', 130: 'interrupt key', 131: 'quit',
  255: 'break key' };

// Each program's range of accuracies, ends included, and its slowest.
const accuracies = {
  pisum: ['1', '0.5', '0.3', '0.1', '0.01', '0.001', '0.0001', '0.00001', '0.0000025', '0.000001'],
  harmsum: ['0.999', '0.5', '0.1', '0.01', '0.001', '0.0001', '0.00001', '0.000001', '0.0000001', '0.00000005960465'],
};

// ---- Running ----

let passed = 0, failed = 0;
const notRun = [];
function check(ok, what, detail = '') {
  if (ok) {
    passed++;
  } else {
    failed++;
    console.log(`FAIL ${what}${detail ? `\n${detail}` : ''}`);
  }
}

// Runs one case; one that needs what this engine cannot emulate says so
// and counts as not run.
async function attempt(name, run) {
  try {
    await run();
  } catch (e) {
    if (!cannotRun(e)) throw e;
    notRun.push(name);
    console.log(`NOT RUN in ${engine}: ${name}: ${e.message}`);
  }
}

function difference(web, nat) {
  const out = [];
  for (let y = 0; y < 25; y++) {
    if (web.lines[y] !== nat.lines[y])
      out.push(`  line ${y}:\n    page:   ${JSON.stringify(web.lines[y])}\n    native: ${JSON.stringify(nat.lines[y])}`);
  }
  if (web.x !== nat.x || web.y !== nat.y) out.push(`  cursor: page ${web.x},${web.y}  native ${nat.x},${nat.y}`);
  return out.join('\n');
}

async function runCase(page, c) {
  if (process.env.WEB_TEST_VERBOSE) console.log(`--- ${c.name}`);
  const pane = new Pane(native[c.program]);
  try {
    await startProgram(page, c.program);
    for (let i = 0; i < c.steps.length; i++) {
      const last = i === c.steps.length - 1;
      const pause = c.pauseBefore?.[i];
      if (pause) await sleep(pause);
      await Promise.all([typeInPage(page, c.steps[i]), pane.type(c.steps[i])]);
      const web = await pageSettled(page);
      const nat = await pane.settled(last);
      const what = `${c.name}, after step ${i}`;
      // A screen reader finds the screen's rows as they are drawn.
      const mirrored = await page.evaluate(() =>
        [...document.querySelectorAll('#screen-text > *')].map((row) => row.textContent.trimEnd()));
      check(JSON.stringify(mirrored) === JSON.stringify(web.lines), `${what}: the rows a screen reader finds`,
        `  ${JSON.stringify(mirrored)}`);
      if (c.loose?.includes(i)) {
        // Where the break lands depends on timing: the cursor's line ends in
        // ^C on both, right before the cursor.
        const caret = (s) => s.lines.some((line) => line.endsWith('^C'));
        check(caret(web) && caret(nat), what, difference(web, nat));
      } else {
        if (last && c.shellSays) {
          // The shell in the pane reports the signal that ended the program
          // after the program's last output ("Quit", on a line of its own);
          // the page says it in its status line instead.
          const y = nat.lines.findIndex((line) => line.endsWith(c.shellSays));
          if (y >= 0 && nat.x === 0 && nat.y === y + 1) {
            nat.lines[y] = nat.lines[y].slice(0, -c.shellSays.length);
            nat.x = web.x;
            nat.y = web.y;
            check(web.x === nat.lines[y].length && web.y === y, `${what}: the cursor after the last output`,
              `  page ${web.x},${web.y}`);
          }
        }
        const diff = difference(web, nat);
        check(diff === '', what, diff);
      }
    }
    const status = await page.evaluate(() => window.page.status());
    check(status === c.status && pane.status() === c.status, `${c.name}: status`,
      `  page ${status}, native ${pane.status()}, expected ${c.status}`);
    // The end shown: the status explained, the cursor gone from the terminal.
    const [said, cursor] = await page.evaluate(() =>
      [document.getElementById('status').textContent, document.querySelector('#terminal .xterm-cursor') !== null]);
    check(said.includes(`status ${c.status}`) && said.includes(statusMeanings[c.status]) && !cursor,
      `${c.name}: the page shows the end`, `  status line ${JSON.stringify(said)}, cursor shown ${cursor}`);
  } finally {
    pane.close();
  }
}

// The result line of a series program for one accuracy: in the page, and
// from the native program through a pipe.
async function seriesResult(page, program, accuracy) {
  await startProgram(page, program);
  await typeInPage(page, [accuracy, Enter]);
  const web = await pageSettled(page);
  const piped = execFileSync(native[program], [], { input: `${accuracy}\n`, encoding: 'utf8' });
  const nat = piped.slice(piped.lastIndexOf('Podaj dokladnosc: ') + 'Podaj dokladnosc: '.length).trimEnd();
  check(web.lines[1] === nat, `${program} ${accuracy}: the result`,
    `  page:   ${JSON.stringify(web.lines[1])}\n  native: ${JSON.stringify(nat)}`);
}

// A program's end leaves its last screen and status; Enter starts it again
// on a fresh terminal.
async function restart(page) {
  await startProgram(page, 'harmsum');
  await typeInPage(page, ['0.5', Enter, 'x']);
  await page.waitForFunction(() => window.page.state() === 'ended', { timeout: 30000, polling: 20 });
  const ended = await pageScreen(page);
  await typeInPage(page, [Enter]);
  const again = await pageSettled(page);
  const state = await page.evaluate(() => [window.page.state(), window.page.status()]);
  check(ended.lines[1].startsWith('Suma ') && again.lines[0] === 'Podaj dokladnosc:' && again.lines[1] === '' &&
    again.x === 18 && again.y === 0 && state[0] === 'waiting' && state[1] === null,
    'harmsum: Enter after its end starts it again',
    `  ended: ${JSON.stringify(ended.lines.slice(0, 3))}\n  again: ${JSON.stringify(again.lines.slice(0, 3))} ` +
    `${again.x},${again.y} ${state}`);
}

// The page's --help beside the widget is the program's own but for its last
// line, the manual page's name, which the page's text about the keys and
// the manual replaces.
async function helpText(page, program) {
  await page.evaluate((name) => window.page.start(name), program);
  await page.waitForFunction((name) => document.getElementById('help').textContent.startsWith(`Usage: ${name}`),
    { timeout: 30000 }, program);
  const shown = await page.evaluate(() => document.getElementById('help').textContent);
  const own = execFileSync(native[program], ['--help'], { encoding: 'utf8' }).trimEnd();
  const manual = `\n\nManual: man ${program}`;
  check(own.endsWith(manual) && shown === own.slice(0, -manual.length), `${program}: the --help beside the terminal`,
    `  page:   ${JSON.stringify(shown)}\n  native: ${JSON.stringify(own)}`);
}

// After a series program ends, the plot of its partial sums: its points are
// those the native program writes with --sums (the figure's link holds them,
// the line has one point for each), with the limit, the pass where the sum
// stopped changing, and a title and a description. An integer program's run
// hides it.
const plots = [
  { program: 'pisum', accuracy: '0.001', stop: 12 },
  { program: 'harmsum', accuracy: '0.001', stop: 1001 },
  { program: 'harmsum', accuracy: '0.00000006', stop: 2097151 },
];
async function plotOf(page, { program, accuracy, stop }) {
  const what = `${program} ${accuracy}: the plot of its partial sums`;
  await startProgram(page, program);
  await typeInPage(page, [accuracy, Enter, 'x']);
  await page.waitForFunction(() => window.page.state() === 'ended', { timeout: 60000, polling: 20 });
  const shown = await page.evaluate(() => {
    const figure = document.getElementById('plot');
    const svg = figure.querySelector('svg');
    const link = figure.querySelector('a[download]');
    const title = svg?.querySelector('title');
    return {
      hidden: figure.hidden,
      points: svg?.querySelector('polyline.sums')?.getAttribute('points').split(' ').length ?? 0,
      marks: svg !== null && svg.querySelector('line.limit') !== null && svg.querySelector('line.stop') !== null,
      named: svg !== null && title !== null && svg.getAttribute('aria-labelledby') === title.id &&
        svg.getAttribute('role') === 'img' && svg.querySelector('desc')?.id === svg.getAttribute('aria-describedby'),
      description: svg?.querySelector('desc')?.textContent ?? '',
      caption: figure.querySelector('figcaption')?.textContent ?? '',
      text: link ? decodeURIComponent(link.href.slice(link.href.indexOf(',') + 1)) : '',
    };
  });
  const dir = mkdtempSync(join(tmpdir(), 'web-test-sums-'));
  let own = '';
  try {
    const file = join(dir, 'sums.tsv');
    execFileSync(native[program], [`--sums=${file}`], { input: `${accuracy}\n` });
    own = readFileSync(file, 'utf8');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  const rows = own.trimEnd().split('\n').length - 1;
  check(!shown.hidden && shown.text === own, `${what}: the native program's rows`,
    `  page:   ${JSON.stringify(shown.text.slice(0, 200))}\n  native: ${JSON.stringify(own.slice(0, 200))}`);
  check(shown.points === rows && shown.marks && shown.named, `${what}: drawn, with its limit, its stop and its name`,
    `  ${shown.points} points for ${rows} rows, marks ${shown.marks}, named ${shown.named}`);
  check(shown.description.includes(`stops changing at pass ${stop}.`) && shown.caption.startsWith(shown.description),
    `${what}: the text alternative`, `  ${JSON.stringify(shown.description)}`);
}

async function noPlotForIntegerPrograms(page) {
  await startProgram(page, 'startri');
  await typeInPage(page, ['2', Enter, Enter]);
  await page.waitForFunction(() => window.page.state() === 'ended', { timeout: 30000, polling: 20 });
  check(await page.evaluate(() => document.getElementById('plot').hidden), 'startri: no plot');
}

// ---- The page for everyone ----

// Whether fn(arg) comes true in the page within the time.
async function comesTrue(page, fn, arg, timeout = 30000) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 20 }, arg);
    return true;
  } catch {
    return false;
  }
}

// The page in a profile (a window's size; a phone's: laid out for its width
// as a phone does, with touch), loaded afresh. Every engine-specific step of
// the profiles is here.
async function useProfile(page, profile) {
  const phone = profile.phone === true;
  await page.setViewport({ width: profile.width, height: profile.height, isMobile: phone, hasTouch: phone,
    deviceScaleFactor: phone ? 2 : 1 });
  await page.reload();
  await page.waitForFunction(() => window.page !== undefined, { timeout: 30000 });
}

const profiles = [
  { name: 'desktop 1366x768', width: 1366, height: 768 },
  { name: 'phone upright 390x844', width: 390, height: 844, phone: true },
  { name: 'phone on its side 844x390', width: 844, height: 390, phone: true },
  { name: 'narrow window 480x800', width: 480, height: 800 },
];

// Where the page puts things, with scrollback in the terminal: laid out for
// the window's width; the whole 80x25 screen in view, its text as large as
// that allows (the desktop's 15 px at most); column 80 clear of the
// scrollbar; on a touch screen the keys a phone lacks, each about 44 px and
// clear of the screen, none elsewhere.
async function layout(page, profile) {
  await startProgram(page, 'startri');
  await typeInPage(page, ['41', Enter]);
  await pageSettled(page);
  const got = await page.evaluate(() => {
    const box = (e) => e.getBoundingClientRect().toJSON();
    const terminal = document.getElementById('terminal');
    return {
      width: innerWidth, height: innerHeight, pageWidth: document.documentElement.scrollWidth,
      terminal: box(terminal), screen: box(terminal.querySelector('.xterm-screen')),
      scrollbar: box(terminal.querySelector('.scrollbar.vertical')),
      scrollback: window.page.terminal.buffer.active.baseY,
      font: window.page.terminal.options.fontSize,
      keys: [...document.querySelectorAll('#keys button')].map(box).filter((b) => b.width > 0),
    };
  });
  const what = `${profile.name}: the page's layout`;
  const { screen, terminal, scrollbar } = got;
  const inView = (b) => b.left >= 0 && b.top >= 0 && b.right <= got.width && b.bottom <= got.height;
  const apart = (a, b) => a.left >= b.right || b.left >= a.right || a.top >= b.bottom || b.top >= a.bottom;
  const problems = [];
  if (got.width !== profile.width || got.pageWidth > got.width) problems.push('not laid out for the window\'s width');
  if (!inView(screen)) problems.push('the screen not all in view');
  if (got.font !== 15 && screen.width < 0.8 * got.width && screen.height < 0.8 * got.height)
    problems.push('the text smaller than the room allows');
  if (got.scrollback === 0 || scrollbar.width === 0 || scrollbar.left < screen.right - 0.5)
    problems.push('column 80 under the scrollbar');
  if (profile.phone) {
    if (got.keys.length !== 6) problems.push(`${got.keys.length} on-screen keys`);
    if (!got.keys.every((k) => k.width >= 44 && k.height >= 44 && apart(k, terminal))) problems.push('a key too small or on the screen');
    if (profile.width > profile.height && !got.keys.every(inView)) problems.push('a key out of view beside the screen');
  } else if (got.keys.length !== 0) {
    problems.push('on-screen keys without a touch screen');
  }
  check(problems.length === 0, what, `  ${problems.join('; ')}\n  ${JSON.stringify(got)}`);
  await typeInPage(page, [profile.phone ? tap(Enter, 'Enter') : Enter]);
  if (profile.phone) {
    // A tap leaves the focus (and so a phone's keyboard) on the terminal.
    const kept = await page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea'));
    check(kept, `${profile.name}: the focus stays on the terminal after a tap on a key`);
  }
}

// The break key in the middle of a long drawing, Ctrl-C or (touch) the
// on-screen Break: the page's processor slowed twentyfold, so that the
// drawing (some 0.1 s) lasts seconds, well past the key, which comes once
// the drawing has scrolled the screen (the on-screen keys' places found
// beforehand, as a finger knows them). The program ends with 255 and ^C
// before it ever waits for its last line (no wait for a key begun after the
// Enter).
async function breakMidDrawing(page, what, touch) {
  if (typeof page.emulateCPUThrottling !== 'function') throw new EngineCannot(engine, 'slow its processor down');
  await startProgram(page, 'startri');
  await typeInPage(page, ['30000']);
  const places = touch ? await page.evaluate(() => ['Enter', 'Ctrl-C'].map((key) => {
    const r = document.querySelector(`#keys button[data-key="${key}"]`).getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  })) : null;
  const press = (i) => touch ? page.touchscreen.tap(places[i].x, places[i].y) : typeInPage(page, [[Enter, ctrl('c')][i]]);
  const before = await page.evaluate(() => window.page.times().typed);
  await page.emulateCPUThrottling(20);
  let entered;
  try {
    await press(0);
    await page.waitForFunction((t) => window.page.times().typed > t, { timeout: 60000, polling: 20 }, before);
    entered = await page.evaluate(() => window.page.times().typed);
    await page.waitForFunction(() => window.page.terminal.buffer.active.baseY > 0, { timeout: 60000, polling: 20 });
    await press(1);
    await page.waitForFunction(() => window.page.state() === 'ended', { timeout: 60000, polling: 20 });
  } finally {
    await page.emulateCPUThrottling(null);
  }
  const [status, waiting] = await page.evaluate(() => [window.page.status(), window.page.times().waiting]);
  const screen = await pageScreen(page);
  check(status === 255 && screen.lines.some((line) => line.endsWith('^C')) && waiting < entered,
    what,
    `  status ${status}, a wait for a key ${waiting < entered ? 'before' : 'after'} the Enter\n  ` +
    screen.lines.join('\n  '));
}

// The keyboard alone: Tab and Shift-Tab leave the terminal and come back,
// typing nothing into the program's line, while it runs and after its end.
const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e.classList.contains('xterm-helper-textarea') ? 'terminal' : e.dataset.program ?? (e.id || e.tagName);
});
async function keyboardOnly(page) {
  const shiftTab = async () => {
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
  };
  await startProgram(page, 'pisum');
  await typeInPage(page, ['0.5']);
  const stops = [];
  await page.keyboard.press('Tab');
  stops.push(await focused(page));
  await shiftTab();
  stops.push(await focused(page));
  await shiftTab();
  stops.push(await focused(page));
  await page.keyboard.press('Tab');
  stops.push(await focused(page));
  const typed = await pageSettled(page);
  check(stops[0] !== 'terminal' && stops[1] === 'terminal' && stops[2] === 'startri' && stops[3] === 'terminal' &&
    typed.lines[0] === 'Podaj dokladnosc: 0.5' && typed.x === 21,
    'pisum: Tab and Shift-Tab leave the terminal and come back, typing nothing',
    `  stops ${stops}, line ${JSON.stringify(typed.lines[0])}, cursor ${typed.x}`);
  await typeInPage(page, [Enter, 'x']);
  await page.waitForFunction(() => window.page.state() === 'ended', { timeout: 30000, polling: 20 });
  const result = (await pageScreen(page)).lines[1];
  const piped = execFileSync(native.pisum, [], { input: '0.5\n', encoding: 'utf8' });
  await page.keyboard.press('Tab');
  const afterEnd = await focused(page);
  await shiftTab();
  const backAfterEnd = await focused(page);
  check(piped.endsWith(result) && afterEnd === 'again' && backAfterEnd === 'terminal',
    'pisum: after its end Tab goes on to Start again and Shift-Tab comes back',
    `  result ${JSON.stringify(result)}, stops ${afterEnd}, ${backAfterEnd}`);

}

// Every stop of Tab round the page, from the terminal back to it (the Start
// again button shown), shows its focus (the terminal's around it).
async function focusShown(page) {
  await startProgram(page, 'pisum');
  await typeInPage(page, ['1', Enter, 'x']);
  await page.waitForFunction(() => window.page.state() === 'ended', { timeout: 30000, polling: 20 });
  if (!await page.evaluate(() => document.hasFocus()))
    throw new EngineCannot(engine, 'show the focus in a window the system has not given the focus');
  const seen = [];
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const e = document.activeElement;
      if (e === document.body) return null;
      const terminal = e.classList.contains('xterm-helper-textarea');
      const style = getComputedStyle(terminal ? document.getElementById('terminal') : e);
      return { name: terminal ? 'terminal' : e.dataset.program ?? (e.id || e.tagName.toLowerCase()),
        visible: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
    });
    if (stop === null) continue;
    seen.push(stop);
    if (stop.name === 'terminal') break;
  }
  const names = seen.map((s) => s.name);
  check(['again', 'pisum', 'harmsum', 'notecombo', 'startri', 'terminal'].every((n) => names.includes(n)) &&
    seen.every((s) => s.visible),
    'every stop of Tab shows its focus', `  ${JSON.stringify(seen)}`);
}

// A letter that comes with no key (puppeteer types one the keyboard's layout
// lacks as text alone, as an emoji panel or dictation does) still reaches the
// program after the focus has left the terminal with Tab and come back by a
// click, which no keyup of the terminal's follows.
async function letterAfterTabOut(page) {
  await startProgram(page, 'pisum');
  await page.keyboard.press('Tab');
  await page.click('#terminal');
  await page.keyboard.type('ą');
  const screen = await pageSettled(page);
  check(screen.lines[0] === 'Podaj dokladnosc: ą', 'pisum: a letter with no key, after Tab out and a click back',
    `  line ${JSON.stringify(screen.lines[0])}`);
}

// A key typed after a click on the text beside the terminal reaches the
// program, the focus with it.
async function typedAfterClick(page) {
  await startProgram(page, 'startri');
  await page.click('#help');
  const lost = await focused(page);
  await page.keyboard.type('7');
  const screen = await pageSettled(page);
  check(lost !== 'terminal' && await focused(page) === 'terminal' && screen.lines[0] === 'Podaj wysokosc trojkata: 7',
    'startri: a key typed after a click on the help text reaches the program',
    `  focus after the click ${lost}, line ${JSON.stringify(screen.lines[0])}`);
}

// What a screen reader gets: the terminal a region named as one, its input
// named and telling the way out; the question and the echo of what is typed
// in the accessibility tree; the question and the result read out (the
// page's live region, which leaves out the typed characters a screen reader
// reads itself).
async function screenReader(page) {
  const spoken = () => page.evaluate(() => document.getElementById('spoken').textContent);
  const nodes = async () => {
    const all = [];
    const walk = (n) => {
      all.push(n);
      for (const c of n.children ?? []) walk(c);
    };
    if (!page.accessibility?.snapshot) throw new EngineCannot(engine, 'read the accessibility tree');
    walk(await page.accessibility.snapshot({ interestingOnly: false }));
    return all;
  };
  await startProgram(page, 'harmsum');
  const asked = await comesTrue(page, () => document.getElementById('spoken').textContent.includes('Podaj dokladnosc:'));
  let tree = await nodes();
  const region = tree.some((n) => n.role === 'region' && n.name === 'Terminal, 80 columns by 25 lines');
  const input = tree.find((n) => n.role === 'textbox' && n.focused);
  check(asked && region && input?.name && input.description?.includes('Tab'),
    'harmsum: the terminal named, the way out told, the question read out',
    `  read out ${JSON.stringify(await spoken())}, region ${region}, input ${JSON.stringify(input)}`);
  await typeInPage(page, ['0.01']);
  await pageSettled(page);
  // The rows are mirrored once the program waits.
  await comesTrue(page, () => document.getElementById('screen-text').textContent.includes('0.01'), null, 5000);
  tree = await nodes();
  check(tree.some((n) => n.name?.includes('Podaj dokladnosc: 0.01')), 'harmsum: the question and the echo in the accessibility tree',
    `  ${JSON.stringify(tree.map((n) => n.name).filter((n) => n))}`);
  await typeInPage(page, [Enter]);
  const result = await comesTrue(page, () =>
    document.getElementById('spoken').textContent.includes('Suma 5.197279 z dokladnoscia 0.010000'));
  check(result, 'harmsum: the result read out', `  read out ${JSON.stringify(await spoken())}`);
  await typeInPage(page, ['x']);
}

// What is read out at each step: every text the live region was given
// (each one recorded), expected as written or as a function of the screen
// then. The question and what the program writes untyped (a message, a
// recalled character, a result, the rows a line edit left), never again the
// echo of what was typed, which a screen reader says as it is typed; of a
// drawing or a page of output, nothing while it is written, then once the
// rows it brought onto the screen.
const shown = (from) => (screen) => screen.lines.slice(from).map((l) => l.trim()).filter((l) => l).join('\n');
const triangle = (height) => Array.from({ length: height }, (_, i) => '*'.repeat(2 * i + 1)).join('\n');
const readOuts = [
  { name: 'startri: a refused height, the line editor, a small triangle, a recall', program: 'startri', steps: [
    [[], ['Podaj wysokosc trojkata:']], [['x'], []], [[Enter], ['Zly format danych']],
    [['k'], ['Podaj wysokosc trojkata:']], [['12'], []], [[Backspace], ['Podaj wysokosc trojkata: 1']],
    [[Escape], ['Podaj wysokosc trojkata:']], [['7', Enter], [triangle(7)]], [[ctrl('d'), ctrl('f')], ['7']],
    [[Enter], []]] },
  { name: 'startri: rows past the screen', program: 'startri', steps: [[[], ['Podaj wysokosc trojkata:']],
    [['41', Enter], [shown(0)]]] },
  { name: 'startri: rows past the scrollback', program: 'startri', steps: [[[], ['Podaj wysokosc trojkata:']],
    [['300', Enter], [shown(0)]]] },
  { name: 'notecombo: its pages', program: 'notecombo', steps: [
    [[], ['Podaj liczby banknotow 50, 20, 10 oraz kwote:']], [['0 100 100 1000', Enter], [shown(1)]],
    [[' '], [shown(0)]], [['b'], [shown(0)]], [[ctrl('c')], ['^C']]] },
  { name: 'harmsum: a result', program: 'harmsum', steps: [
    [[], ['Podaj dokladnosc:']], [['0.01'], []], [[Enter], ['Suma 5.197279 z dokladnoscia 0.010000']], [['x'], []]] },
  { name: 'pisum: a line erased, a refused answer', program: 'pisum', steps: [
    [[], ['Podaj dokladnosc:']], [['0.5'], []], [[ctrl('u')], ['Podaj dokladnosc:']],
    [['2', Enter], [shown(1)]]] },
];

async function readOut(page, c) {
  await page.evaluate(() => {
    window.heard = [];
    window.hearing?.disconnect();
    window.hearing = new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) window.heard.push(n.textContent);
    });
    window.hearing.observe(document.getElementById('spoken'), { childList: true, characterData: true, subtree: true });
  });
  await startProgram(page, c.program);
  for (const [i, [keys, expected]] of c.steps.entries()) {
    await typeInPage(page, keys);
    const screen = await pageSettled(page);
    const heard = await page.evaluate(() => window.heard.splice(0));
    const wanted = expected.map((e) => typeof e === 'function' ? e(screen) : e);
    check(JSON.stringify(heard) === JSON.stringify(wanted), `${c.name}, after step ${i}: read out`,
      `  read out ${JSON.stringify(heard)}\n  expected ${JSON.stringify(wanted)}`);
  }
}

// axe-core's audit of the page as it is: no serious or critical finding.
async function audit(page, what) {
  await page.addScriptTag({ path: join(args['node-modules'], 'axe-core/axe.min.js') });
  const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
    .violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.help}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`));
  check(found.length === 0, `${what}: the accessibility audit finds nothing serious`, `  ${found.join('\n  ')}`);
}

// The address chooses the program, after the start too.
async function addressChanges(page) {
  await startProgram(page, 'pisum');
  await page.evaluate(() => { location.hash = '#notecombo'; });
  const switched = await comesTrue(page, () => window.page.state() === 'waiting' &&
    window.page.terminal.buffer.active.getLine(0).translateToString(true).startsWith('Podaj liczby banknotow'));
  check(switched, 'a new #notecombo in the address starts notecombo');
}

// Opened from the disk, where browsers load no module or no .wasm, the page
// says what to do instead of loading for ever (or, where the engine does
// load them, runs).
async function fromFile(page) {
  const served = await page.evaluate(() => location.href);
  await page.goto(pathToFileURL(join(resolve(args.site), 'index.html')).href);
  const said = await comesTrue(page, () => document.getElementById('status').textContent.includes('web server') ||
    window.page?.state() === 'waiting', null, 10000);
  check(said, 'the page opened from a file says what to do',
    `  ${JSON.stringify(await page.evaluate(() => document.getElementById('status').textContent))}`);
  await page.goto(served);
  await page.waitForFunction(() => window.page !== undefined, { timeout: 30000 });
}

// The server on a port in use: one line naming the way out, no stack trace.
async function portInUse() {
  const holder = createServer();
  await new Promise((done) => holder.listen(0, '127.0.0.1', done));
  const port = holder.address().port;
  const serveScript = join(dirname(fileURLToPath(import.meta.url)), '../../platform/web/serve.mjs');
  const run = spawnSync(process.execPath, [serveScript, args.site, String(port)], { encoding: 'utf8', timeout: 20000 });
  holder.close();
  const lines = run.stderr.trimEnd().split('\n');
  check(run.status === 1 && lines.length === 1 && lines[0].includes(`port ${port}`) && lines[0].includes('WEB_PORT'),
    'serve.mjs on a port in use says so in one line', `  status ${run.status}, ${JSON.stringify(run.stderr)}`);
}

const opened = await openPage(args.site, args['node-modules'], 'pisum', engine);
try {
  const { page, errors } = opened;
  const only = args.only;
  for (const c of cases) {
    if (only && !c.name.includes(only)) continue;
    await attempt(c.name, () => runCase(page, c));
  }
  if (!only || only === 'results') {
    for (const [program, table] of Object.entries(accuracies)) {
      for (const accuracy of table) await seriesResult(page, program, accuracy);
    }
  }
  if (!only || only === 'restart') await restart(page);
  if (!only || only === 'startri') {
    const what = 'startri: the break key in the middle of a long drawing, slowed down';
    await attempt(what, () => breakMidDrawing(page, what, false));
  }
  if (!only || only === 'plot') {
    for (const p of plots) await plotOf(page, p);
    await noPlotForIntegerPrograms(page);
  }
  if (!only || only === 'help') for (const program of Object.keys(native)) await helpText(page, program);
  if (!only || only === 'keyboard') {
    await attempt('the keyboard alone', () => keyboardOnly(page));
    await attempt('every focus shown', () => focusShown(page));
    await attempt('a key after a click beside the terminal', () => typedAfterClick(page));
    await attempt('a letter with no key after Tab out', () => letterAfterTabOut(page));
  }
  if (!only || only === 'screen reader') {
    await attempt('what a screen reader gets', () => screenReader(page));
    for (const c of readOuts) await readOut(page, c);
  }
  if (!only || only === 'address') await addressChanges(page);
  if (!only || only === 'audit') {
    await startProgram(page, 'notecombo');
    await audit(page, 'desktop 1400x800');
    await startProgram(page, 'pisum');
    await typeInPage(page, ['0.01', Enter, 'x']);
    await page.waitForFunction(() => window.page.state() === 'ended', { timeout: 30000, polling: 20 });
    await audit(page, 'desktop 1400x800, pisum ended, its plot shown');
  }
  if (!only || only === 'profiles') {
    for (const profile of profiles) {
      await attempt(profile.name, async () => {
        await useProfile(page, profile);
        await layout(page, profile);
        if (profile.phone) {
          for (const c of phoneCases) await runCase(page, c);
          const what = `${profile.name}: startri: Break on the screen in the middle of a long drawing`;
          await attempt(what, () => breakMidDrawing(page, what, true));
        }
        await audit(page, profile.name);
      });
    }
    await attempt('the desktop window again', () => useProfile(page, { width: 1400, height: 800 }));
  }
  if (!only || only === 'file') await attempt('the page opened from a file', () => fromFile(page));
  if (!only || only === 'server') await portInUse();
  const thrown = await errors();
  check(thrown.length === 0, 'no script errors in the page', thrown.join('\n'));
} finally {
  await opened.close();
}
for (const note of opened.notes) console.log(`NOTE ${engine}: ${note}`);
console.log(`${engine}: ${passed} passed, ${failed} failed` +
  (notRun.length ? `, ${notRun.length} cases not run (${engine} cannot emulate what they need; said above)` : ''));
process.exit(failed === 0 ? 0 : 1);
