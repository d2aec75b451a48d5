// The evaluation page as a browser loads it, with its style sheet, logo and icon:
// the load event of the navigation timing over LOADS loads (15 by default), with the
// browser's cache off so that every load fetches every part (CACHE=on keeps it).
//
// Runs build-bench/praxoria (or PRAXORIA_BIN) from a temporary folder and Debian's
// Chromium (or PRAXORIA_CHROMIUM) with the playwright-core of tests/e2e (install it
// with `cd tests/e2e && npm ci`). Stops the program by its pid.
//
//   node bench/pageload.mjs

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'tests', 'e2e', 'package.json'))(
  'playwright-core');
const program = process.env.PRAXORIA_BIN || path.join(root, 'build-bench', 'praxoria');
const browserPath = process.env.PRAXORIA_CHROMIUM || '/usr/bin/chromium';
const loads = Number(process.env.LOADS || 15);
const warmUp = 2;
const cacheOn = process.env.CACHE === 'on';

function median(v) {
  const s = [...v].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'praxoria-pageload-'));
  fs.copyFileSync(program, path.join(dir, 'praxoria'));
  fs.chmodSync(path.join(dir, 'praxoria'), 0o755);
  const child = spawn(path.join(dir, 'praxoria'), [], {
    cwd: dir, env: { ...process.env, BROWSER: 'true' }, stdio: ['ignore', 'pipe', 'ignore'],
  });
  let context;
  try {
    const port = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error('no server within 30 s')), 30_000);
      child.stdout.on('data', (d) => {
        out += d;
        const m = /WebServer started on [0-9.]+:(\d+)/.exec(out);
        if (m) {
          clearTimeout(timer);
          resolve(Number(m[1]));
        }
      });
      child.on('exit', () => reject(new Error('program ended early')));
    });
    const base = `http://127.0.0.1:${port}`;
    context = await chromium.launchPersistentContext(path.join(dir, 'profile'), {
      executablePath: browserPath,
      headless: true,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const page = context.pages()[0] || await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: !cacheOn });
    await page.goto(`${base}/`, { waitUntil: 'load' });
    const session = /session=(\d+)/.exec(await page.content())[1];
    await page.goto(`${base}/app/beispiel/Einzelpraxis3?session=${session}`, { waitUntil: 'load' });
    const url = `${base}/app/auswertung/1?session=${session}`;
    const times = [];
    const responses = [];
    const doms = [];
    let parts = '';
    for (let i = 0; i < warmUp + loads; i++) {
      await page.goto(url, { waitUntil: 'load' });
      const t = await page.evaluate(() => {
        const n = performance.getEntriesByType('navigation')[0];
        const r = performance.getEntriesByType('resource').map((e) => e.name.replace(/^.*\//, ''));
        return {
          load: n.loadEventEnd - n.startTime,
          response: n.responseEnd - n.startTime,
          detail: ['fetchStart', 'connectStart', 'connectEnd', 'requestStart', 'responseStart',
            'responseEnd'].map((k) => `${k} ${n[k].toFixed(1)}`).join(', '),
          dom: n.domContentLoadedEventEnd - n.startTime,
          parts: r.join(' '),
        };
      });
      if (i >= warmUp) {
        times.push(t.load);
        responses.push(t.response);
        doms.push(t.dom);
      }
      parts = t.parts;
      if (process.env.DETAIL) console.log(t.detail);
    }
    const text = await page.content();
    if (!text.includes('Einzelpraxis 3')) throw new Error('evaluation page without the example');
    console.log(`evaluation page in Chromium, cache ${cacheOn ? 'on' : 'off'},`
      + ` load event over ${loads} loads:`
      + ` median ${median(times).toFixed(1)} ms, min ${Math.min(...times).toFixed(1)} ms,`
      + ` max ${Math.max(...times).toFixed(1)} ms; medians: page received`
      + ` ${median(responses).toFixed(1)} ms, DOMContentLoaded ${median(doms).toFixed(1)} ms;`
      + ` parts fetched: ${parts}`);
  } finally {
    if (context) await context.close();
    child.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

await main();
