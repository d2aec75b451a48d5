// Another web site open in the same browser as the calculator: it tries every change the
// calculator's pages can make, as images, auto-submitted forms and no-cors fetches, with
// and without the user's session number; and a site that points its own name at this
// computer (DNS rebinding) tries to read the pages. Nothing may change, nothing may be
// read, and the user's pages go on working.
//
//   node --test tests/e2e/attacker.mjs

import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import {
  closeAll, firstPage, launchBrowser, startProgram, valueOf, watchConsole,
} from './program.mjs';

const attackLimitMs = 60_000;
const rebindName = 'praxoria-rebind.test';

// The writes the calculator's pages make, each as [path, form fields]; `K` stands for the
// id of the user's calculation.
const writes = [
  ['/app/beispiel/Einzelpraxis3', {}],
  ['/app/beispiel/Einzelpraxis3/q', {}],
  ['/app/kalkulation/edit/q', { 'c-id': '0', 'c-name': 'Angreifer', 'c-save': 'x' }],
  ['/app/kalkulation/edit/q', { 'c-id': 'K', 'c-name': 'Umbenannt', 'c-save': 'x' }],
  ['/app/kalkulation/edit/q', { 'c-id': 'K', 'c-name': 'Weg', 'c-delete': 'x' }],
  ['/app/kalkulation/edit/q', { 'c-delete-v-c-id': 'K', 'c-id': 'K', 'c-delete-y': 'x' }],
  ['/app/kalkulation/copy', {}],
  ['/app/kalkulation/copy/q', {}],
  ['/app/umsatz/q', { 'c-edit-v-c-jahr': '999999', 'c-edit-s': 'x' }],
  ['/app/kosten/q', { 'c-edit-v-c-raum-miete': '999999', 'c-edit-s': 'x' }],
  ['/app/personal/edit/q', {
    'c-id': '0', 'c-typ': 'ZA', 'c-name': 'Angreifer', 'c-kosten': '1', 'c-tage': '1',
    'c-woStd': '1', 'c-save': 'x',
  }],
  ['/app/erweiterung/edit/q', {
    'c-id': '0', 'c-name': 'Angreifer', 'c-summe': '1', 'c-afa': '1', 'c-save': 'x',
  }],
];

// The attacker's page: every write as an image, an auto-submitted form into a frame, a
// no-cors fetch with a form body and one with a multipart body, and the upload of a
// calculation file; each once without a session and once with the user's. It sets
// window.attackDone when every attempt has settled.
function attackPage(target, session, kalkId, fileText) {
  const attempts = [];
  for (const s of ['', String(session)]) {
    for (const [p, fields] of writes) {
      const f = Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, v === 'K' ? String(kalkId) : v]));
      if (s) f.session = s;
      attempts.push({ url: target + p, fields: f });
    }
  }
  return `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Gewinnspiel</title></head><body>
<h1>Gewinnspiel</h1>
<script>
const attempts = ${JSON.stringify(attempts)};
const fileText = ${JSON.stringify(fileText)};
const upload = ${JSON.stringify(target + '/app/kalkulation/upload')};
const session = ${JSON.stringify(String(session))};
const settle = (p) => Promise.race([p.catch(() => {}), new Promise((r) => setTimeout(r, 8000))]);
function image(url) {
  return new Promise((resolve) => {
    const img = new Image();
    img.onload = img.onerror = resolve;
    img.src = url;
  });
}
let frames = 0;
function autoForm(url, fields, enctype) {
  return new Promise((resolve) => {
    const name = 'f' + (frames++);
    const frame = document.createElement('iframe');
    frame.name = name;
    frame.onload = resolve;
    document.body.appendChild(frame);
    const form = document.createElement('form');
    form.method = 'post';
    form.action = url;
    form.target = name;
    if (enctype) form.enctype = enctype;
    for (const [k, v] of Object.entries(fields)) {
      const input = document.createElement('input');
      input.type = 'hidden';
      input.name = k;
      input.value = v;
      form.appendChild(input);
    }
    document.body.appendChild(form);
    form.submit();
  });
}
function multipart(fields) {
  const body = new FormData();
  for (const [k, v] of Object.entries(fields)) body.append(k, v);
  return body;
}
async function run() {
  const all = [];
  for (const a of attempts) {
    const query = new URLSearchParams(a.fields).toString();
    all.push(image(a.url + '?' + query));
    all.push(autoForm(a.url, a.fields));
    all.push(autoForm(a.url, a.fields, 'multipart/form-data'));
    all.push(fetch(a.url, { method: 'POST', mode: 'no-cors', body: new URLSearchParams(a.fields) }));
    all.push(fetch(a.url, { method: 'POST', mode: 'no-cors', body: multipart(a.fields) }));
    all.push(fetch(a.url + '?' + query, { mode: 'no-cors' }));
  }
  for (const s of ['', session]) {
    const body = new FormData();
    if (s) body.append('session', s);
    body.append('c-file', new Blob([fileText], { type: 'text/plain' }), 'Angriff.txt');
    body.append('c-ok', 'Laden / Upload');
    all.push(fetch(upload, { method: 'POST', mode: 'no-cors', body }));
  }
  await Promise.all(all.map(settle));
  window.attackDone = true;
}
run();
</script>
</body></html>`;
}

// Serves `page()` at "/" on a free port of 127.0.0.1: another origin than the program's.
async function attackerServer(page) {
  const server = http.createServer((rq, rs) => {
    rs.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    rs.end(page());
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

test('another web site can neither change nor read the calculations', { timeout: 240_000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'praxoria-e2e-attack-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'praxoria-e2e-attack-profile-'));
  const running = startProgram(dir);
  const dataFile = path.join(dir, 'Kalkulationen.txt');
  let context;
  let server;
  try {
    const port = await running.port;
    const base = `http://127.0.0.1:${port}`;
    context = await launchBrowser(profile,
      { locale: 'de-DE', args: [`--host-resolver-rules=MAP ${rebindName} 127.0.0.1`] });
    const complaints = [];
    const user = await firstPage(context);
    watchConsole(user, complaints);

    // The user's own work: a calculation with its revenue, left open in a tab.
    await user.goto(`${base}/app/kalkulation/edit/0`);
    await user.fill('#c-name', 'Praxis Dr. Weiß');
    await Promise.all([user.waitForNavigation(), user.click('#c-save')]);
    assert.match(await user.locator('h1.heading').innerText(), /Betriebseinnahmen/);
    await user.fill('#c-edit-v-c-jahr', '280000');
    await Promise.all([user.waitForNavigation(), user.click('#c-edit-s')]);
    assert.equal((await user.locator('div.status').first().innerText()).trim(), 'Objekt gespeichert');
    const session = Number(await valueOf(user, 'input[name="session"]'));
    assert.ok(session > 0, 'the page carries its session');
    await user.goto(`${base}/app/kalkulation?session=${session}`);
    const kalkId = Number(/\/app\/kalkulation\/select\/(\d+)/.exec(await user.content())?.[1]);
    assert.ok(kalkId > 0, 'the list links the calculation');
    const before = fs.readFileSync(dataFile);

    await t.test('writes from another origin change nothing', async () => {
      server = await attackerServer(() => attackPage(base, session, kalkId, before.toString('utf8')));
      const attacker = await context.newPage();
      watchConsole(attacker, []);  // the attacker's own frames may complain; not ours
      await attacker.goto(`http://127.0.0.1:${server.address().port}/`);
      await attacker.waitForFunction(() => window.attackDone === true, null,
        { timeout: attackLimitMs });
      await attacker.close();
      assert.ok(before.equals(fs.readFileSync(dataFile)), 'the data file is byte-identical');
    });

    await t.test('a site that points its name at this computer is refused', async () => {
      const rebound = await context.newPage();
      for (const p of ['/app/', `/app/auswertung/1?session=${session}`, `/app/export/Kalkulation.txt?session=${session}`]) {
        const rs = await rebound.goto(`http://${rebindName}:${port}${p}`);
        assert.equal(rs.status(), 403, p);
        const text = await rebound.locator('body').innerText();
        assert.match(text, new RegExp(`Praxoria antwortet nur unter http://127\\.0\\.0\\.1:${port}`));
        assert.doesNotMatch(text, /Weiß|280\.000/, 'nothing of the calculation');
      }
      await rebound.close();
      assert.ok(before.equals(fs.readFileSync(dataFile)), 'the data file is byte-identical');
    });

    await t.test('the user goes on working in the same session', async () => {
      await user.goto(`${base}/app/umsatz?session=${session}`);
      assert.match(await user.locator('h1.heading').innerText(), /Praxis Dr\. Weiß/);
      assert.match(await valueOf(user, '#c-edit-v-c-jahr'), /^280\.000(,00)?$/);
      await user.fill('#c-edit-v-c-jahr', '290000');
      await Promise.all([user.waitForNavigation(), user.click('#c-edit-s')]);
      assert.equal((await user.locator('div.status').first().innerText()).trim(), 'Objekt gespeichert');
      assert.ok(!before.equals(fs.readFileSync(dataFile)), 'the user\'s own save is stored');
      await user.goto(`${base}/app/kalkulation?session=${session}`);
      const names = await user.locator('#form table').first().locator('tbody a').allInnerTexts();
      assert.deepEqual(names, ['Praxis Dr. Weiß'], 'no calculation of the attacker');
      assert.deepEqual(complaints, [], 'no console error on the program\'s pages');
    });
  } finally {
    if (server) server.close();
    await closeAll(context, running, [dir, profile]);
  }
});
