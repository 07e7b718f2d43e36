// The page: a choice of program, an 80x25 terminal widget it runs on (its
// text as large as the room allows), the keys a phone's keyboard lacks, the
// program's --help text beside it, and its status when it ends.
import { Terminal } from './xterm/xterm.mjs';
import { Host } from './host.js';
import { showPlot } from './plot.js';

const programs = ['pisum', 'harmsum', 'notecombo', 'startri'];
const isSeries = (name) => name === 'pisum' || name === 'harmsum';
// What a status means here, as the manual pages give it.
const statusNames = {
  1: 'the input ended before an answer was accepted (Ctrl-D), or a read or a write failed',
  2: 'a wrong command line',
  106: 'a run-time error: a number it could not read',
  130: 'the interrupt key, Ctrl-C',
  131: 'quit, Ctrl-\\',
  255: 'the break key, Ctrl-C',
};
// The keys a phone's keyboard lacks: what each does, the key it stands for
// and what that key types.
const keySets = {
  series: [['Interrupt', 'Ctrl-C', '\x03'], ['Quit', 'Ctrl-\\', '\x1c'], ['Erase line', 'Ctrl-U', '\x15'],
    ['End input', 'Ctrl-D', '\x04'], ['Enter', 'Enter', '\r']],
  intcon: [['Break', 'Ctrl-C', '\x03'], ['Quit', 'Ctrl-\\', '\x1c'], ['Erase line', 'Esc', '\x1b'],
    ['Recall one', 'Ctrl-D', '\x04'], ['Recall rest', 'Ctrl-F', '\x06'], ['Enter', 'Enter', '\r']],
};
const largestFont = 15;

const terminal = new Terminal({
  cols: 80,
  rows: 25,
  scrollback: 1000,
  fontFamily: 'DejaVu Sans Mono, Liberation Mono, monospace',
  fontSize: largestFont,
  cursorBlink: false,
  // The rows mirrored for screen readers, new output read out.
  screenReaderMode: true,
});
const $ = (id) => document.getElementById(id);
const element = $('terminal');
terminal.open(element);
// Tab and Shift-Tab move the focus, as everywhere else on the page; the
// terminal's input says so when it has the focus.
terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab' && event.keyCode !== 9);
terminal.textarea.setAttribute('aria-describedby', 'way-out');
// In its screen reader mode the widget takes typed text from key events
// alone: text that comes with no key (an emoji panel, dictation, a letter
// the keyboard's layout lacks) is taken here.
let keyDown = false;
terminal.textarea.addEventListener('keydown', () => { keyDown = true; });
// (A Tab's keyup comes to where the focus went.)
for (const type of ['keyup', 'blur']) terminal.textarea.addEventListener(type, () => { keyDown = false; });
terminal.textarea.addEventListener('input', (event) => {
  if (event.inputType === 'insertText' && event.data && !keyDown) terminal.input(event.data);
  keyDown = false;
});

const statusLine = $('status');
const againButton = $('again');
const helpText = $('help');
const helpTitle = $('help-title');
const keysBox = $('keys');
const plot = $('plot');
// The series programs write their partial sums, which the plot draws.
const sums = { pisum: ['--sums=sums.tsv'], harmsum: ['--sums=sums.tsv'] };

// The largest text that shows all 80 columns in the width there is and all
// 25 lines in the window's height, up to the desktop's size.
function fit() {
  const screen = element.querySelector('.xterm-screen');
  const landscapeKeys = matchMedia('(pointer: coarse) and (orientation: landscape)').matches;
  const width = document.body.clientWidth - (element.offsetWidth - screen.offsetWidth) -
    (landscapeKeys ? keysBox.offsetWidth + 8 : 0);
  const height = innerHeight - (element.offsetHeight - screen.offsetHeight) - 12;
  const fits = () => screen.offsetWidth <= width && screen.offsetHeight <= height;
  let size = terminal.options.fontSize;
  size = Math.min(largestFont, Math.floor(size * Math.min(width / screen.offsetWidth, height / screen.offsetHeight) * 4) / 4);
  terminal.options.fontSize = size;
  while (!fits() && size > 4) terminal.options.fontSize = size -= 0.25;
}
addEventListener('resize', fit);

// Each program's code, compiled once; a run is a new instance of it.
const modules = new Map();
function load(name) {
  if (!modules.has(name)) {
    modules.set(name, Promise.all([
      import('./program.js').then((m) => m.default),
      WebAssembly.compileStreaming(fetch(`${name}.wasm`)),
    ]));
  }
  return modules.get(name);
}

async function instance(name, settings) {
  const [factory, wasm] = await load(name);
  return factory({
    ...settings,
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(wasm, imports).then((made) => done(made, wasm));
      return {};
    },
  });
}

// The program's own --help, as it writes it.
const helps = new Map();
function help(name) {
  if (!helps.has(name)) {
    const lines = [];
    helps.set(name, instance(name, { print: (line) => lines.push(line), printErr: () => {} })
      .then((module) => {
        module.callMain(['--help']);
        return lines.join('\n');
      }));
  }
  return helps.get(name);
}

let current = null;  // { name, host, status }
function typed(data) {
  if (current === null) return;
  if (current.status !== null) {
    if (data === '\r') start(current.name);
    return;
  }
  current.host.type(data);
}
terminal.onData(typed);

// A key typed while nothing has the focus (after a click on the text beside,
// say) goes to the program, and the focus with it; a space still scrolls.
addEventListener('keydown', (event) => {
  if (document.activeElement !== document.body || event.ctrlKey || event.altKey || event.metaKey) return;
  const data = event.key === 'Enter' ? '\r' : event.key.length === 1 && event.key !== ' ' ? event.key : null;
  if (data === null) return;
  event.preventDefault();
  terminal.focus();
  terminal.input(data);
});

function showKeys(name) {
  keysBox.replaceChildren(...keySets[isSeries(name) ? 'series' : 'intcon'].map(([what, key, data]) => {
    const button = document.createElement('button');
    button.dataset.key = key;
    button.append(what);
    if (key !== what) button.append(' ', Object.assign(document.createElement('kbd'), { textContent: `(${key})` }));
    // A tap leaves the focus, and a phone's keyboard, where they are.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => terminal.input(data));
    return button;
  }));
}

async function start(name) {
  if (current !== null) current.host.detach();
  const run = { name, host: null, status: null };
  current = run;
  for (const button of document.querySelectorAll('#programs button'))
    button.setAttribute('aria-pressed', String(button.dataset.program === name));
  history.replaceState(null, '', `#${name}`);
  againButton.hidden = true;
  statusLine.textContent = `${name} is starting…`;
  helpTitle.textContent = `${name} --help`;
  // Its last line names the manual page, which is no help in a browser:
  // the page describes the keys below it instead.
  help(name).then((text) => { if (current === run) helpText.textContent = text.replace(/\n\nManual: .*$/, ''); }, () => {});
  showKeys(name);
  fit();
  terminal.reset();
  showPlot(plot, null);
  run.host = new Host(terminal, (status) => {
    if (current !== run) return;
    run.status = status;
    showPlot(plot, name, run.host.files.get('sums.tsv'));
    // The cursor goes: nothing waits any more.
    terminal.write('\x1b[?25l');
    const meaning = statusNames[status];
    statusLine.textContent = `${name} ended with status ${status}${meaning ? ` (${meaning})` : ''}. Enter starts it again.`;
    againButton.hidden = false;
  });
  let module;
  try {
    module = await instance(name, { webHost: run.host, print: () => {}, printErr: () => {} });
  } catch (e) {
    statusLine.textContent = location.protocol === 'file:' ? statusLine.dataset.fromFile : `${name} could not be loaded: ${e.message}`;
    throw e;
  }
  if (current !== run) return;
  statusLine.textContent = `${name} is running.`;
  terminal.focus();
  element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  module.callMain(sums[name] ?? []);
}

for (const button of document.querySelectorAll('#programs button'))
  button.addEventListener('click', () => start(button.dataset.program));
againButton.addEventListener('click', () => start(current.name));

// For the browser test and for anyone scripting the page.
window.page = {
  terminal,
  start,
  help,
  state: () => current === null ? 'none' : current.status !== null ? 'ended' : current.host.waitingForKey() ? 'waiting' : 'running',
  status: () => current?.status ?? null,
  times: () => current?.host?.times ?? null,
};

// The program the address names: at the start, and whenever it changes.
function chosen() {
  const name = location.hash.slice(1);
  return programs.includes(name) ? name : programs[0];
}
addEventListener('hashchange', () => { if (chosen() !== current?.name) start(chosen()); });
start(chosen());
