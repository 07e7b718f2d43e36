// The page's side of the browser host (platform/web/web_host.hpp): the bytes
// typed into the widget, the signal keys, the waits and the output of one
// run of a program.
const signalInterrupt = 2;
const signalQuit = 3;

export class Host {
  // terminal: the widget; onEnd(status): called once the run has ended and
  // the widget shows all it wrote; onWait(): once the run waits for a key
  // and the widget shows all it wrote.
  constructor(terminal, onEnd, onWait) {
    this.terminal = terminal;
    this.onEnd = onEnd;
    this.onWait = onWait;
    this.input = [];
    this.signal = 0;
    this.signalKeys = true;
    this.waiter = null;
    this.writing = 0;
    this.drained = [];
    this.ended = false;
    this.detached = false;
    this.encoder = new TextEncoder();
    // The files the program wrote, by name: their text.
    this.files = new Map();
    // For the benchmarks: when a key was last typed, a signal key pressed,
    // a wait for a key begun, and the run ended (performance.now()).
    this.times = { typed: 0, signal: 0, waiting: 0, ended: 0 };
  }

  // ---- The page's calls ----

  // What the widget sends for keys typed (a string, as onData gives it): its
  // UTF-8 bytes. With the signal keys on, Ctrl-C and Ctrl-\ are signals and
  // Ctrl-Z is dropped, as a terminal's line discipline has them.
  type(data) {
    if (this.ended) return;
    this.times.typed = performance.now();
    for (const byte of this.encoder.encode(data)) {
      if (this.signalKeys && (byte === 0x03 || byte === 0x1c)) {
        this.signal = byte === 0x03 ? signalInterrupt : signalQuit;
        this.times.signal = this.times.typed;
      }
      else if (!(this.signalKeys && byte === 0x1a)) this.input.push(byte);
    }
    this.wake();
  }

  // The run is dropped (another one starts): nothing more of it is shown,
  // and it never resumes.
  detach() {
    this.detached = true;
    this.ended = true;
  }

  // Whether the run waits for a key with nothing left to take or to show.
  waitingForKey() {
    return !this.ended && this.waiter !== null && this.input.length === 0 && this.signal === 0 && this.writing === 0;
  }

  // ---- The program's calls ----

  write(bytes) {
    if (this.detached) return;
    this.writing++;
    this.terminal.write(bytes, () => {
      if (--this.writing === 0) for (const done of this.drained.splice(0)) done();
    });
  }

  file(name, bytes) {
    const decoder = new TextDecoder();
    this.files.set(decoder.decode(name), decoder.decode(bytes));
  }

  takeByte() {
    return this.input.length > 0 ? this.input.shift() : -1;
  }

  discardInput() {
    this.input.length = 0;
  }

  // 0: a byte is there; 1: timeoutMs passed first; 2: a signal key.
  waitInput(timeoutMs) {
    if (this.signal !== 0) return Promise.resolve(2);
    if (this.input.length > 0) return Promise.resolve(0);
    if (this.detached) return new Promise(() => {});
    if (timeoutMs < 0) {
      this.whenDrained().then(() => {
        this.onWait();
        this.times.waiting = performance.now();
      });
    }
    return new Promise((resolve) => {
      const waiter = { resolve, timer: null };
      if (timeoutMs >= 0) {
        waiter.timer = setTimeout(() => {
          if (this.waiter === waiter) this.waiter = null;
          resolve(1);
        }, timeoutMs);
      }
      this.waiter = waiter;
    });
  }

  // The page's turn during long output: once the widget has taken what was
  // written (so it never falls behind by more than a frame), one task later.
  yieldToPage() {
    if (this.detached) return new Promise(() => {});
    return this.whenDrained().then(nextTask);
  }

  setSignalKeys(on) {
    this.signalKeys = on;
  }

  takeSignal() {
    const signal = this.signal;
    this.signal = 0;
    return signal;
  }

  end(status) {
    if (this.ended) return;
    this.ended = true;
    this.whenDrained().then(() => {
      this.times.ended = performance.now();
      this.onEnd(status);
    });
  }

  // ---- ----

  wake() {
    const waiter = this.waiter;
    if (waiter === null || (this.input.length === 0 && this.signal === 0)) return;
    this.waiter = null;
    if (waiter.timer !== null) clearTimeout(waiter.timer);
    waiter.resolve(this.signal !== 0 ? 2 : 0);
  }

  whenDrained() {
    if (this.writing === 0) return Promise.resolve();
    return new Promise((done) => this.drained.push(done));
  }
}

// A macrotask without the clamping of nested timers.
const channel = new MessageChannel();
const queued = [];
channel.port1.onmessage = () => queued.shift()();
function nextTask() {
  return new Promise((resolve) => {
    queued.push(resolve);
    channel.port2.postMessage(0);
  });
}
