// The packed program and Debian's Chromium, as the browser tests start and stop them.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const program = process.env.PRAXORIA_BIN || path.join(root, 'build', 'praxoria');
export const browserPath = process.env.PRAXORIA_CHROMIUM || '/usr/bin/chromium';
export const outDir = process.env.PRAXORIA_E2E_OUT || path.join(root, 'build', 'e2e-screens');

// Generous limits: a loaded machine is slow, never a reason to hang.
export const startLimitMs = 30_000;
export const actionLimitMs = 15_000;
export const pageLimitMs = 30_000;
const stopLimitMs = 5_000;

// Starts a copy of the program in the folder `dir`; `port` resolves with its port once
// the server announces it.
export function startProgram(dir) {
  fs.copyFileSync(program, path.join(dir, 'praxoria'));
  fs.chmodSync(path.join(dir, 'praxoria'), 0o755);
  // BROWSER=true: the program "opens" the start page with a command that does nothing.
  const child = spawn(path.join(dir, 'praxoria'), [], {
    cwd: dir,
    env: { ...process.env, BROWSER: 'true' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const port = new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`no server within ${startLimitMs} ms\n${out}\n${err}`)),
      startLimitMs);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /WebServer started on 127\.0\.0\.1:(\d+)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolve(Number(m[1]));
    });
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`program ended early (${code ?? signal})\nstdout: ${out}\nstderr: ${err}`));
    });
  });
  // Should this process end early (a timeout, ^C), the program must not outlive it.
  const killOnExit = () => { if (child.exitCode === null) child.kill('SIGKILL'); };
  const killOnSignal = () => { killOnExit(); process.exit(130); };
  process.once('exit', killOnExit);
  process.once('SIGINT', killOnSignal);
  process.once('SIGTERM', killOnSignal);
  const forget = () => {
    process.removeListener('exit', killOnExit);
    process.removeListener('SIGINT', killOnSignal);
    process.removeListener('SIGTERM', killOnSignal);
  };
  return { child, port, forget };
}

// Ends the program by its pid: SIGTERM as a user's close does, SIGKILL if it lingers.
export async function stopProgram({ child, forget }) {
  if (child.exitCode === null && child.signalCode === null) {
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), stopLimitMs);
    await ended;
    clearTimeout(timer);
  }
  forget();
}

// Headless Chromium with a profile of its own in `profile`; `args` are added to the
// usual switches.
export function launchBrowser(profile, { locale = 'en-US', args = [] } = {}) {
  return chromium.launchPersistentContext(profile, {
    executablePath: browserPath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ...args],
    locale,
    acceptDownloads: true,
    viewport: { width: 1280, height: 900 },
    timeout: startLimitMs,
  });
}

// The value of a form field. The pages are XHTML documents, whose element names are lower
// case; Playwright's own inputValue expects the upper-case names of HTML documents.
export function valueOf(page, selector) {
  return page.locator(selector).first().evaluate((e) => e.value);
}

// Chooses `file` in the file field `selector`, as the browser's file dialog does (straight
// through the DevTools protocol, for the same reason as above).
export async function chooseFile(page, selector, file) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    await cdp.send('DOM.setFileInputFiles', { nodeId, files: [path.resolve(file)] });
  } finally {
    await cdp.detach();
  }
}

// Closes the browser (if it was started), stops the program and removes the folders.
export async function closeAll(context, running, folders) {
  if (context) await context.close().catch(() => {});
  await stopProgram(running);
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
}

// The browser's first page, with the limits on actions and page loads.
export async function firstPage(context) {
  const page = context.pages()[0] ?? await context.newPage();
  page.setDefaultTimeout(actionLimitMs);
  page.setDefaultNavigationTimeout(pageLimitMs);
  return page;
}

// What goes wrong on a page, collected as it happens: answers of 400 and above, script
// errors and Content Security Policy violations.
export function watchFailures(page) {
  const broken = [];
  page.on('response', (r) => { if (r.status() >= 400) broken.push(`${r.status()} ${r.url()}`); });
  watchConsole(page, broken);
  return broken;
}

// Collects what a page reports against the program's pages: Content Security Policy
// violations (they show as console errors) and script errors.
export function watchConsole(page, into) {
  page.on('console', (m) => {
    if (m.type() === 'error' || /Content Security Policy/i.test(m.text())) {
      into.push(`${page.url()}: ${m.text()}`);
    }
  });
  page.on('pageerror', (e) => into.push(`${page.url()}: script error: ${e.message}`));
}
