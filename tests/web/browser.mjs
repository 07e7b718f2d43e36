// Debian's chromium through puppeteer-core, on the page served on
// 127.0.0.1: shared by the browser test and the page's benchmark.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

// CHROMIUM names the browser; else chromium on PATH.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).stdout.trim();
    if (found) return found;
  }
  throw new Error('no chromium on PATH (CHROMIUM names one)');
}

// Serves `site`, starts the browser with a fresh profile, opens the page at
// `hash`; resolves to { page, close }.
export async function openPage(site, nodeModules, hash) {
  const { serve } = await import(join(here, '../../platform/web/serve.mjs'));
  const puppeteer = createRequire(resolve(nodeModules, 'x.js'))('puppeteer-core');
  const server = await serve(site, 0);
  const profile = mkdtempSync(join(tmpdir(), 'web-chromium-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: chromiumPath(),
      headless: true,
      userDataDir: profile,
      // No connections of its own: the machine may have no network, and
      // attempts would pile up.
      args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic',
        '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 800 });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`http://127.0.0.1:${server.address().port}/#${hash}`);
    await page.waitForFunction(() => window.page !== undefined, { timeout: 30000 });
    return {
      page,
      errors,
      async close() {
        await browser.close();
        server.close();
        rmSync(profile, { recursive: true, force: true });
      },
    };
  } catch (e) {
    if (browser) await browser.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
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
