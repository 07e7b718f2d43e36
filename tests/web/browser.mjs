// The page served on 127.0.0.1 in one of three browser engines, each from
// Debian's packages with a fresh profile and no connections of its own:
// shared by the browser test and the page's benchmark.
//
//   chromium  Debian's chromium, headless, through puppeteer-core (CHROMIUM
//             names another binary)
//   firefox   Debian's firefox-esr, headless, through puppeteer-core over
//             WebDriver BiDi (FIREFOX names another binary)
//   webkit    WebKitGTK: Debian's WebKitWebDriver with its MiniBrowser on an
//             Xvfb display of its own, through the W3C WebDriver protocol;
//             WebDriverPage below gives it the part of puppeteer's Page the
//             test and the benchmark use (WEBKIT_WEBDRIVER and
//             WEBKIT_MINIBROWSER name other binaries)
//
// As root, chromium needs --no-sandbox; firefox and MiniBrowser start as
// root as they are (MiniBrowser's web process sandbox is off unless asked
// for), so they are given nothing for it.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export const engines = ['chromium', 'firefox', 'webkit'];
// Each as a measurement names it.
export const engineLabels = {
  chromium: 'Debian\'s chromium, headless',
  firefox: 'Debian\'s firefox-esr, headless',
  webkit: 'WebKitGTK\'s MiniBrowser, Xvfb',
};

// What an engine cannot emulate: thrown by a call that needs it, so that a
// case can say it was not run there, and why.
export class EngineCannot extends Error {
  constructor(engine, what) {
    super(`${engine} cannot ${what}`);
    this.name = 'EngineCannot';
  }
}

// puppeteer's own word for a call its WebDriver BiDi side lacks.
export const cannotRun = (e) => e instanceof EngineCannot || e?.name === 'UnsupportedOperation';

// The variable named, else the first of `names` on PATH.
function program(variable, names, what) {
  if (process.env[variable]) return process.env[variable];
  for (const name of names) {
    const found = spawnSync('sh', ['-c', 'command -v "$1"', 'sh', name], { encoding: 'utf8' }).stdout.trim();
    if (found) return found;
  }
  throw new Error(`no ${what} on PATH (${variable} names one)`);
}

// ---- a slower processor, where the protocol has none ----

// The processes descended from `root` whose command line `wanted` accepts.
function descendants(root, wanted) {
  const parent = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The parent is the fourth field, after the name in parentheses.
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parent.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone since the listing.
    }
  }
  const found = [];
  for (const pid of parent.keys()) {
    let up = parent.get(pid);
    while (up && up !== root && parent.has(up)) up = parent.get(up);
    if (up !== root) continue;
    try {
      // Some processes rewrite theirs as one string, the words apart.
      if (wanted(readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/))) found.push(pid);
    } catch {
      // Gone since the listing.
    }
  }
  return found;
}

// Chromium's CPU throttling where the protocol has none (WebKit's): the
// engine's web content processes stopped for all but 1 ms of every `rate` ms
// (SIGSTOP and SIGCONT), so that their code runs about `rate` times slower;
// the driver and the browser's own process run on. rate null (or 1) ends it.
function throttler(root, wanted) {
  let timer = null, pids = [];
  const signal = (name) => {
    for (const pid of pids) {
      try {
        process.kill(pid, name);
      } catch {
        // Gone: a page reloaded into another process.
      }
    }
  };
  const end = () => {
    clearTimeout(timer);
    timer = null;
    signal('SIGCONT');
    pids = [];
  };
  process.once('exit', end);
  return {
    async set(rate) {
      end();
      if (!rate || rate <= 1) return;
      pids = descendants(root(), wanted);
      if (pids.length === 0) throw new Error('no web content process to slow down');
      const cycle = () => {
        signal('SIGCONT');
        timer = setTimeout(() => {
          signal('SIGSTOP');
          timer = setTimeout(cycle, rate - 1);
        }, 1);
      };
      cycle();
    },
    end,
  };
}

// ---- chromium and firefox, through puppeteer-core ----

// Firefox's background services, each of which would otherwise try the
// network on its own (puppeteer's profile turns off most of the others); and
// a proxy that refuses at once whatever is left, 127.0.0.1 never proxied.
const firefoxPrefs = {
  'app.normandy.enabled': false,
  'app.shield.optoutstudies.enabled': false,
  'app.update.enabled': false,
  'browser.ping-centre.telemetry': false,
  'browser.region.network.url': '',
  'browser.region.update.enabled': false,
  'browser.safebrowsing.provider.google4.updateURL': '',
  'browser.safebrowsing.provider.mozilla.updateURL': '',
  'browser.topsites.contile.enabled': false,
  'datareporting.usage.uploadEnabled': false,
  'extensions.blocklist.enabled': false,
  'extensions.systemAddon.update.enabled': false,
  'geo.provider.network.url': '',
  'messaging-system.rsexperimentloader.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.predictor.enabled': false,
  'network.prefetch-next': false,
  'network.proxy.allow_hijacking_localhost': false,
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1',
  'network.proxy.http_port': 9,
  'network.proxy.ssl': '127.0.0.1',
  'network.proxy.ssl_port': 9,
  'network.trr.mode': 5,
  'security.OCSP.enabled': 0,
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.server': '',
  'toolkit.telemetry.unified': false,
};

// A touch screen, as Firefox's own prefs give it: a coarse primary pointer
// with no hover, touch points, and touch events for the taps. They hold for
// the browser's run, so a touch profile is a browser of its own.
const firefoxTouchPrefs = {
  'ui.primaryPointerCapabilities': 1,
  'ui.allPointerCapabilities': 1,
  'dom.maxtouchpoints.testing.value': 5,
  'dom.w3c_touch_events.enabled': 1,
};

async function puppeteerBrowser(engine, nodeModules, profile, touch = false) {
  const puppeteer = createRequire(resolve(nodeModules, 'x.js'))('puppeteer-core');
  if (engine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: program('FIREFOX', ['firefox-esr', 'firefox'], 'firefox-esr'),
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: { ...firefoxPrefs, ...(touch ? firefoxTouchPrefs : {}) },
    });
  }
  return puppeteer.launch({
    executablePath: program('CHROMIUM', ['chromium', 'chromium-browser'], 'chromium'),
    headless: true,
    userDataDir: profile,
    // No connections of its own: the machine may have no network, and
    // attempts would pile up.
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// A page of the browser with its script errors gathered.
async function newPage(browser, errors) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  return page;
}

// Chromium's page as puppeteer gives it.
async function chromiumPage(nodeModules, profile) {
  const browser = await puppeteerBrowser('chromium', nodeModules, profile);
  const errors = [];
  return { page: await newPage(browser, errors), errors: async () => errors, close: () => browser.close() };
}

// Firefox's page. WebDriver BiDi has no touch emulation that Firefox
// applies, so a viewport with hasTouch restarts the browser with a touch
// profile (and one without, back again) on the same address, as chromium
// reloads the page for it; the page object the caller holds stays the same.
// isMobile has no counterpart: the window is a desktop one of that size,
// which lays the page out as a phone does under its width=device-width
// viewport rule, without a phone's zoom; said once in `notes`.
async function firefoxPage(nodeModules, profile, notes) {
  const errors = [];
  let touch = false, runs = 0, browser, page;
  const launch = async () => {
    browser = await puppeteerBrowser('firefox', nodeModules, join(profile, String(runs++)), touch);
    page = await newPage(browser, errors);
  };
  await launch();
  const setViewport = async (viewport) => {
    const { isMobile, hasTouch, ...rest } = viewport ?? {};
    if (isMobile && !notes.some((n) => n.startsWith('isMobile'))) {
      notes.push('isMobile: not emulated through WebDriver BiDi; a desktop window of the size asked for instead');
    }
    if (Boolean(hasTouch) !== touch) {
      const url = page.url();
      await browser.close();
      touch = Boolean(hasTouch);
      await launch();
      await page.setViewport(rest);
      if (url !== 'about:blank') await page.goto(url);
      return;
    }
    await page.setViewport(rest);
  };
  // Firefox's web content processes slowed by throttler() above slow its key
  // input through WebDriver BiDi as much: a key then takes a second or so to
  // arrive, as long as a drawing 20 times slower lasts, so the slowing would
  // show nothing there.
  const proxy = new Proxy({}, {
    get(_, name) {
      if (name === 'setViewport') return setViewport;
      if (name === 'emulateCPUThrottling') {
        return async () => {
          throw new EngineCannot('firefox', 'slow its processor down without its key input through WebDriver BiDi ' +
            'slowing as much');
        };
      }
      const value = page[name];
      return typeof value === 'function' ? value.bind(page) : value;
    },
  });
  return { page: proxy, errors: async () => errors, close: () => browser.close() };
}

// ---- webkit: WebKitWebDriver and MiniBrowser, over plain HTTP ----

// A free port on 127.0.0.1 for the driver to listen on.
function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

// A child process whose output is kept for the error that needs it.
function start(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe', ...(options.extra ?? [])], env: options.env });
  child.output = '';
  for (const stream of [child.stdout, child.stderr]) {
    stream.setEncoding('utf8');
    stream.on('data', (s) => { child.output = (child.output + s).slice(-4000); });
  }
  child.gone = new Promise((done) => child.once('exit', done));
  child.once('error', (e) => { child.output += `\n${e.message}`; });
  return child;
}

async function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  const late = setTimeout(() => child.kill('SIGKILL'), 3000);
  await child.gone;
  clearTimeout(late);
}

// An X display of its own: Xvfb picks a free number and says it on fd 3.
async function xvfb() {
  const server = start(program('XVFB', ['Xvfb'], 'Xvfb'),
    ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], { extra: ['pipe'] });
  const display = await new Promise((done, fail) => {
    let said = '';
    server.stdio[3].on('data', (d) => {
      said += d;
      if (said.includes('\n')) done(`:${said.trim()}`);
    });
    server.gone.then(() => fail(new Error(`Xvfb ended before it gave a display:\n${server.output}`)));
  });
  return { server, display };
}

function miniBrowser() {
  if (process.env.WEBKIT_MINIBROWSER) return process.env.WEBKIT_MINIBROWSER;
  for (const lib of ['/usr/lib', '/usr/libexec']) {
    for (const dir of existsSync(lib) ? readdirSync(lib) : []) {
      for (const api of ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0']) {
        const path = join(lib, dir, api, 'MiniBrowser');
        if (existsSync(path)) return path;
      }
    }
  }
  throw new Error('no MiniBrowser of WebKitGTK found (WEBKIT_MINIBROWSER names one)');
}

// The W3C WebDriver names of the keys puppeteer names.
const webdriverKeys = {
  Enter: '\uE007', Tab: '\uE004', Backspace: '\uE003', Escape: '\uE00C', Delete: '\uE017', Insert: '\uE016',
  Home: '\uE011', End: '\uE010', PageUp: '\uE00E', PageDown: '\uE00F', ArrowLeft: '\uE012', ArrowUp: '\uE013',
  ArrowRight: '\uE014', ArrowDown: '\uE015', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Meta: '\uE03D',
  Space: ' ', Backslash: '\\', Slash: '/', Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']',
  Semicolon: ';', Quote: '\'', Comma: ',', Period: '.', Backquote: '`', '\n': '\uE007', '\r': '\uE007',
};
for (let i = 1; i <= 12; i++) webdriverKeys[`F${i}`] = String.fromCharCode(0xE031 + i - 1);
function webdriverKey(name) {
  if (webdriverKeys[name]) return webdriverKeys[name];
  const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(name);
  if (m) return m[1] ? m[1].toLowerCase() : m[2];
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for ${JSON.stringify(name)}`);
}

// A function and its arguments as a WebDriver script body.
function call(fn, args) {
  return typeof fn === 'function'
    ? { script: `return (${fn.toString()}).apply(null, arguments);`, args }
    : { script: `return (${fn});`, args };
}

// The calls of puppeteer's Page that the test and the benchmark make, over a
// WebDriver session; what WebDriver cannot emulate throws EngineCannot.
export class WebDriverPage {
  constructor(engine, request, throttle) {
    this.engine = engine;
    this.request = request;
    this.throttle = throttle;
    this.current = { width: 800, height: 600 };
    this.keyboard = {
      type: (text) => this.keys([...text].flatMap((c) => [{ type: 'keyDown', value: webdriverKey(c) },
        { type: 'keyUp', value: webdriverKey(c) }])),
      press: (name) => this.keys([{ type: 'keyDown', value: webdriverKey(name) },
        { type: 'keyUp', value: webdriverKey(name) }]),
      down: (name) => this.keys([{ type: 'keyDown', value: webdriverKey(name) }]),
      up: (name) => this.keys([{ type: 'keyUp', value: webdriverKey(name) }]),
    };
    this.mouse = {
      click: (x, y) => this.request('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
        parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y) },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] }),
    };
    this.touchscreen = {
      tap: async () => { throw new EngineCannot(engine, 'emulate a touch screen through WebDriver'); },
    };
  }

  keys(actions) {
    return this.request('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  // WebKit's web process slowed down as chromium's throttling would.
  emulateCPUThrottling(rate) {
    return this.throttle.set(rate);
  }

  // Script errors from here on are kept in the page for errors().
  async watchErrors() {
    await this.evaluate(() => {
      if (window.testErrors) return;
      window.testErrors = [];
      window.addEventListener('error', (e) => window.testErrors.push(e.message));
      window.addEventListener('unhandledrejection', (e) => window.testErrors.push(String(e.reason)));
    });
  }

  async goto(url) {
    await this.request('POST', '/url', { url });
    this.address = url;
    await this.watchErrors();
  }

  // The address last gone to (puppeteer's url() answers at once).
  url() {
    return this.address ?? 'about:blank';
  }

  async reload() {
    await this.request('POST', '/refresh', {});
    await this.watchErrors();
  }

  evaluate(fn, ...args) {
    return this.request('POST', '/execute/sync', call(fn, args));
  }

  $eval(selector, fn, ...args) {
    return this.evaluate(`(${fn.toString()})(document.querySelector(arguments[0]), ...[].slice.call(arguments, 1))`,
      selector, ...args);
  }

  $$eval(selector, fn, ...args) {
    return this.evaluate(`(${fn.toString()})([...document.querySelectorAll(arguments[0])], ...[].slice.call(arguments, 1))`,
      selector, ...args);
  }

  // Polls `fn` in the page until it gives a true value, as puppeteer does.
  async waitForFunction(fn, options = {}, ...args) {
    const timeout = options.timeout ?? 30000;
    const polling = typeof options.polling === 'number' ? options.polling : 20;
    const source = typeof fn === 'function' ? fn.toString() : `() => (${fn})`;
    const outcome = await this.request('POST', '/execute/async', {
      script: `const [args, timeout, polling, done] = arguments;
        const fn = (${source}); const begun = performance.now();
        (async function poll() {
          let value;
          try { value = await fn(...args); } catch (e) { done({ error: String(e) }); return; }
          if (value) done({ ok: true });
          else if (performance.now() - begun > timeout) done({ ok: false });
          else setTimeout(poll, polling);
        })();`,
      args: [args, timeout, polling],
    });
    if (outcome.error) throw new Error(`waitForFunction: ${outcome.error}`);
    if (!outcome.ok) throw new Error(`waitForFunction timed out after ${timeout} ms: ${source}`);
  }

  async element(selector) {
    const found = await this.request('POST', '/element', { using: 'css selector', value: selector });
    return Object.values(found)[0];
  }

  async focus(selector) {
    await this.evaluate((s) => {
      const e = document.querySelector(s);
      if (!e) throw new Error(`no element ${s}`);
      e.focus();
    }, selector);
  }

  async click(selector) {
    await this.request('POST', `/element/${await this.element(selector)}/click`, {});
  }

  async tap() {
    throw new EngineCannot(this.engine, 'emulate a touch screen through WebDriver');
  }

  async addScriptTag({ path, content }) {
    await this.evaluate((text) => {
      const s = document.createElement('script');
      s.textContent = text;
      document.head.append(s);
    }, content ?? readFileSync(path, 'utf8'));
  }

  // The window sized so that its viewport is the size asked for.
  async setViewport(viewport) {
    if (viewport.hasTouch) throw new EngineCannot(this.engine, 'emulate a touch screen through WebDriver');
    if (viewport.isMobile) throw new EngineCannot(this.engine, 'emulate a phone\'s viewport through WebDriver');
    if ((viewport.deviceScaleFactor ?? 1) !== 1)
      throw new EngineCannot(this.engine, 'emulate a device pixel ratio through WebDriver');
    const inner = await this.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight]);
    await this.request('POST', '/window/rect', { width: viewport.width + inner[0], height: viewport.height + inner[1] });
    const now = await this.evaluate(() => [innerWidth, innerHeight]);
    if (now[0] !== viewport.width || now[1] !== viewport.height)
      throw new EngineCannot(this.engine, `size its viewport to ${viewport.width}x${viewport.height} (got ${now[0]}x${now[1]})`);
    this.current = { ...viewport };
  }

  viewport() {
    return this.current;
  }

  async screenshot(options = {}) {
    if (options.clip || options.fullPage) throw new EngineCannot(this.engine, 'take a part or the whole of the page in a screenshot');
    const png = await this.request('GET', '/screenshot');
    if (options.encoding === 'base64') return png;
    const bytes = Buffer.from(png, 'base64');
    if (options.path) writeFileSync(options.path, bytes);
    return bytes;
  }
}

async function webkitBrowser(profile) {
  const { server: display, display: name } = await xvfb();
  let driver;
  try {
    const port = await freePort();
    // The profile folder for whatever WebKitGTK keeps on disk; no
    // accessibility bus to look for.
    const env = { ...process.env, DISPLAY: name, XDG_DATA_HOME: join(profile, 'data'), XDG_CACHE_HOME: join(profile, 'cache'),
      XDG_CONFIG_HOME: join(profile, 'config'), NO_AT_BRIDGE: '1' };
    delete env.WAYLAND_DISPLAY;
    driver = start(program('WEBKIT_WEBDRIVER', ['WebKitWebDriver'], 'WebKitWebDriver'), [`--port=${port}`], { env });
    const base = `http://127.0.0.1:${port}`;
    const http = async (method, path, body) => {
      const response = await fetch(base + path, { method, headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body) });
      const answer = await response.json();
      if (!response.ok) {
        const v = answer.value ?? {};
        throw new Error(`WebDriver ${method} ${path}: ${v.error} ${v.message ?? ''}`);
      }
      return answer.value;
    };
    for (let i = 0; ; i++) {
      try {
        if ((await http('GET', '/status')).ready) break;
      } catch (e) {
        if (i >= 200 || driver.exitCode !== null) throw new Error(`WebKitWebDriver never answered:\n${driver.output}`);
      }
      await sleep(50);
    }
    const session = await http('POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation', '--enable-dns-prefetching=false'] },
    } } }).catch((e) => { throw new Error(`${e.message}\n${driver.output}`); });
    const id = session.sessionId;
    const request = (method, path, body) => http(method, `/session/${id}${path}`, body);
    // Scripts and loads are bounded by the callers' own timeouts.
    await request('POST', '/timeouts', { script: 900000, pageLoad: 120000 });
    const throttle = throttler(() => driver.pid, (args) => args[0].endsWith('/WebKitWebProcess'));
    return {
      request,
      throttle,
      async close() {
        throttle.end();
        await http('DELETE', `/session/${id}`).catch(() => {});
        await stop(driver);
        await stop(display);
      },
    };
  } catch (e) {
    await stop(driver);
    await stop(display);
    throw e;
  }
}

// ---- Opening the page ----

// Serves `site`, starts `engine` with a fresh profile, opens the page at
// `hash` in a 1400x800 viewport; resolves to { page, engine, errors, notes,
// close }: errors() gives the page's uncaught script errors so far, notes
// what the engine only approximates of what was asked.
export async function openPage(site, nodeModules, hash, engine = 'chromium') {
  if (!engines.includes(engine)) throw new Error(`no engine ${engine} (${engines.join(', ')})`);
  const { serve } = await import(join(here, '../../platform/web/serve.mjs'));
  const server = await serve(site, 0);
  const profile = mkdtempSync(join(tmpdir(), `web-${engine}-`));
  const notes = [];
  let browser;
  const close = async () => {
    if (browser) await browser.close();
    server.close();
    // A browser's last processes may still write to the profile as they go.
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  try {
    let page, errors;
    if (engine === 'webkit') {
      browser = await webkitBrowser(profile);
      page = new WebDriverPage(engine, browser.request, browser.throttle);
      errors = () => page.evaluate(() => window.testErrors ?? []);
    } else {
      browser = await (engine === 'firefox' ? firefoxPage(nodeModules, profile, notes) : chromiumPage(nodeModules, profile));
      ({ page, errors } = browser);
    }
    await page.setViewport({ width: 1400, height: 800 });
    await page.goto(`http://127.0.0.1:${server.address().port}/#${hash}`);
    await page.waitForFunction(() => window.page !== undefined, { timeout: 30000 });
    return { page, engine, errors, notes, close };
  } catch (e) {
    await close();
    throw e;
  }
}

// Starts `program` afresh in the page and gives it the keyboard.
export async function startProgram(page, program) {
  await page.evaluate((name) => window.page.start(name), program);
  await page.waitForFunction(() => window.page.state() !== 'none' && window.page.state() !== 'running',
    { timeout: 30000, polling: 20 });
  await page.focus('.xterm-helper-textarea');
}
