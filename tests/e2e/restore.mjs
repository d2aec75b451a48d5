// A calculation deleted by mistake comes back from the daily backup: the program starts
// on a data file holding a calculation, which the start backs up; the person deletes the
// calculation, opens "Sicherungen", and takes it back as a new calculation. The rest of
// the data stays as it was.
//
//   node --test tests/e2e/restore.mjs

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import {
  closeAll, firstPage, launchBrowser, outDir, root, startProgram, valueOf, watchFailures,
} from './program.mjs';

const flowLimitMs = 120_000;
const example = 'Einzelpraxis 2 Behandlungsstühle';

async function go(page, action, heading) {
  await action();
  await page.locator('h1.heading', { hasText: heading }).waitFor();
  await page.waitForLoadState('load');
}

async function listed(page) {
  return page.locator('#form table').first().locator('tbody a').allInnerTexts();
}

test('a deleted calculation is taken back from the backup', { timeout: flowLimitMs }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'praxoria-restore-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'praxoria-restore-profile-'));
  fs.copyFileSync(path.join(root, 'app/resources/App/Beispiele/Einzelpraxis2.txt'),
    path.join(dir, 'Kalkulationen.txt'));
  const running = startProgram(dir);
  let context;
  try {
    const port = await running.port;
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const day = `${two(now.getDate())}.${two(now.getMonth() + 1)}.${now.getFullYear()}`;
    context = await launchBrowser(profile, { locale: 'de-DE' });
    const page = await firstPage(context);
    const broken = watchFailures(page);

    // The mistake: the practice's only calculation is deleted.
    await page.goto(`http://127.0.0.1:${port}/app/kalkulation`);
    assert.deepEqual(await listed(page), [example]);
    await go(page, () => page.locator('#form table').first().locator('tbody a', { hasText: example })
      .click(), 'Kalkulation - bearbeiten');
    assert.equal(await valueOf(page, '#c-name'), example);
    await go(page, () => page.click('#c-delete'), 'Kalkulation - löschen');
    await page.locator('input[value="Ja, Objekt löschen"]').click();
    await page.locator('div.status', { hasText: 'Kalkulation gelöscht' }).waitFor();
    await go(page, () => page.locator('#nav a', { hasText: 'Kalkulation öffnen' }).click(),
      'Kalkulation Auswahl');
    assert.deepEqual(await listed(page), []);
    const afterDelete = fs.readFileSync(path.join(dir, 'Kalkulationen.txt'), 'utf8');

    // The backup of today holds it.
    await go(page, () => page.locator('#nav a', { hasText: 'Sicherungen' }).click(), 'Sicherungen');
    await go(page, () => page.locator('#form table a', { hasText: day }).click(),
      `Sicherung vom ${day}`);
    const row = page.locator('#form table tr', { hasText: example });
    await go(page, () => row.locator('a', { hasText: 'Zurückholen' }).click(),
      'Kalkulation zurückholen');
    assert.equal(fs.readFileSync(path.join(dir, 'Kalkulationen.txt'), 'utf8'), afterDelete,
      'asking stores nothing');
    const restored = `${example} (Sicherung vom ${day})`;
    await go(page, () => page.click('#c-ok'), 'Kalkulation - bearbeiten');
    assert.equal(await page.locator('div.status').first().innerText(),
      `Kalkulation zurückgeholt: „${restored}“ ist jetzt ausgewählt`);
    await page.screenshot({ path: path.join(outDir, '40-sicherung-zurueckgeholt.png') });

    // Back as a new calculation with its figures; what was there is still there.
    await go(page, () => page.locator('#nav a', { hasText: 'Ist-Umsatz' }).click(), 'Auswertungen');
    assert.match(await page.locator('table.auswertung').innerText(), /312\.012/);
    const now2 = fs.readFileSync(path.join(dir, 'Kalkulationen.txt'), 'utf8');
    assert.ok(now2.startsWith(afterDelete), 'the data file only grew');
    assert.deepEqual(broken, []);
  } finally {
    await closeAll(context, running, [dir, profile]);
  }
});
