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
  scrollback: 1000,  // as the web host tells the view (web_host.cpp)
  fontFamily: 'DejaVu Sans Mono, Liberation Mono, monospace',
  fontSize: largestFont,
  cursorBlink: false,
});
const $ = (id) => document.getElementById(id);
const element = $('terminal');
terminal.open(element);
// Tab and Shift-Tab move the focus, as everywhere else on the page; the
// terminal's input says so when it has the focus.
terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab' && event.keyCode !== 9);
terminal.textarea.setAttribute('aria-describedby', 'way-out');
// The widget takes text that comes with no key (an emoji panel, dictation, a
// letter the keyboard's layout lacks) only once the last key's keyup has
// come, and a Tab's keyup goes where the focus went: it is handed on here.
// (The widget empties its input then, and so does the page: see typed.)
let inputLine = '';
terminal.textarea.addEventListener('blur', () => {
  terminal.textarea.dispatchEvent(new KeyboardEvent('keyup', { key: 'Tab' }));
  inputLine = '';
});

// What screen readers get: the screen's rows, laid over the drawn ones, and
// what changed read out, both brought up to date only when the program waits
// for a key or has ended. Output costs nothing more, and a long drawing
// floods nothing: its last screen is read at the next wait.
const rows = 25;
const rowsList = Object.assign(document.createElement('div'), { id: 'screen-text' });
rowsList.setAttribute('role', 'list');
const rowItems = Array.from({ length: rows }, () => rowsList.appendChild(document.createElement('div')));
for (const item of rowItems) item.setAttribute('role', 'listitem');
element.querySelector('.xterm-screen').append(rowsList);
const spoken = Object.assign(document.createElement('div'), { id: 'spoken' });
spoken.setAttribute('aria-live', 'assertive');
element.append(spoken);
// The rows as last told, a marker on the cursor's row then (which follows it
// as the screen scrolls), and the characters typed since: the screen
// reader says those itself, so their echo is not read out again.
let told = [];
let toldRow = 0;
let marker = null;
let typedText = '';
function tell() {
  const buffer = terminal.buffer.active;
  const now = [];
  for (let i = 0; i < rows; i++) now.push(buffer.getLine(buffer.baseY + i)?.translateToString(true).trimEnd() ?? '');
  const up = marker === null || marker.isDisposed ? rows : toldRow - (marker.line - buffer.baseY);
  const said = [];
  now.forEach((row, i) => {
    if (row !== (told[i] ?? '')) rowItems[i].textContent = row || '\u00a0';
    const before = up >= 0 && i + up < rows ? told[i + up] ?? '' : '';
    // A row that grew is read from where it grew; one that changed (the
    // line erased, or a question asked anew in its place) whole.
    const added = (row.startsWith(before) ? row.slice(before.length) : row).trim();
    if (added) said.push(added);
  });
  let text = said.join('\n');
  if (typedText && text.startsWith(typedText)) text = text.slice(typedText.length).trim();
  if (text) spoken.textContent = text;
  typedText = '';
  told = now;
  toldRow = buffer.cursorY;
  marker?.dispose();
  marker = terminal.registerMarker(0);
}
function untold() {
  told = [];
  marker?.dispose();
  marker = null;
  typedText = spoken.textContent = '';
  for (const item of rowItems) item.textContent = '\u00a0';
}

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

// Each family's module, compiled once; a run is a new instance of it, the
// program chosen by the name it is started under.
const modules = new Map();
function load(file) {
  if (!modules.has(file)) {
    modules.set(file, Promise.all([
      import('./program.js').then((m) => m.default),
      WebAssembly.compileStreaming(fetch(`${file}.wasm`)),
    ]));
  }
  return modules.get(file);
}

async function instance(name, settings) {
  const [factory, wasm] = await load(isSeries(name) ? 'series' : 'intcon');
  return factory({
    ...settings,
    thisProgram: name,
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
  spoken.textContent = '';
  const text = data.replace(/\p{Cc}/gu, '');
  typedText += text;
  // What is typed stays in the terminal's input until Enter or Ctrl-C, as
  // in a text field: a screen reader reads it there, and Firefox brings
  // Shift-Tab from the page's end back to the input only with text in it.
  inputLine = /[\r\x03]/.test(data) ? '' : data === '\x7f' ? inputLine.slice(0, -1) : inputLine + text;
  terminal.textarea.value = inputLine;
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
  untold();
  showPlot(plot, null);
  run.host = new Host(terminal, (status) => {
    if (current !== run) return;
    tell();
    run.status = status;
    showPlot(plot, name, run.host.files.get('sums.tsv'));
    // The cursor goes: nothing waits any more.
    terminal.write('\x1b[?25l');
    const meaning = statusNames[status];
    statusLine.textContent = `${name} ended with status ${status}${meaning ? ` (${meaning})` : ''}. Enter starts it again.`;
    againButton.hidden = false;
  }, () => { if (current === run) tell(); });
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
