// The page: a choice of program, an 80x25 terminal widget it runs on, its
// --help text beside it, and its status when it ends.
import { Terminal } from './xterm/xterm.mjs';
import { Host } from './host.js';
import { showPlot } from './plot.js';

const programs = ['pisum', 'harmsum', 'notecombo', 'startri'];
const statusNames = { 130: ' (the interrupt key, Ctrl-C)', 131: ' (quit, Ctrl-\\)' };

const terminal = new Terminal({
  cols: 80,
  rows: 25,
  scrollback: 1000,
  fontFamily: 'DejaVu Sans Mono, Liberation Mono, monospace',
  fontSize: 15,
  cursorBlink: false,
});
terminal.open(document.getElementById('terminal'));

const statusLine = document.getElementById('status');
const againButton = document.getElementById('again');
const helpText = document.getElementById('help');
const helpTitle = document.getElementById('help-title');
const plot = document.getElementById('plot');
// The series programs write their partial sums, which the plot draws.
const sums = { pisum: ['--sums=sums.tsv'], harmsum: ['--sums=sums.tsv'] };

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
terminal.onData((data) => {
  if (current === null) return;
  if (current.status !== null) {
    if (data === '\r') start(current.name);
    return;
  }
  current.host.type(data);
});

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
  help(name).then((text) => { if (current === run) helpText.textContent = text; });
  terminal.reset();
  showPlot(plot, null);
  run.host = new Host(terminal, (status) => {
    if (current !== run) return;
    run.status = status;
    showPlot(plot, name, run.host.files.get('sums.tsv'));
    statusLine.textContent = `${name} ended with status ${status}${statusNames[status] ?? ''}. Enter starts it again.`;
    againButton.hidden = false;
  });
  const module = await instance(name, { webHost: run.host, print: () => {}, printErr: () => {} });
  if (current !== run) return;
  statusLine.textContent = `${name} is running.`;
  terminal.focus();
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

const chosen = location.hash.slice(1);
start(programs.includes(chosen) ? chosen : programs[0]);
