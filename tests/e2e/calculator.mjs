// The calculator in a real browser: a person works out a practice's numbers from an
// empty data file, the way the pages lead them, and checks what the pages show.
//
// Runs build/praxoria (or PRAXORIA_BIN) from a temporary folder, drives Debian's
// Chromium (or PRAXORIA_CHROMIUM) with playwright-core and leaves a screenshot of each
// main page in build/e2e-screens (or PRAXORIA_E2E_OUT).
//
//   node --test tests/e2e/calculator.mjs

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import {
  chooseFile, closeAll, firstPage, launchBrowser, outDir, pageLimitMs, startProgram, valueOf,
  watchFailures,
} from './program.mjs';

const wholeFlowLimitMs = 240_000;

const calcName = 'Praxis Dr. Sonnenschein & Partner';
const owner = {
  typ: 'ZA', name: 'Dr. Anna Sonnenschein', kosten: '110000', tage: '215', woStd: '32',
};
// Billable time for an assistant is unusual: the form warns once, a second save confirms.
const assistant = { typ: 'ZFA', name: 'Berta Helfer', kosten: '36000', tage: '220', woStd: '4' };
// A hygienist bills prophylaxis time of her own, without a warning: 200 x 30 / 5 = 1200 h.
const hygienist = { typ: 'DH', name: 'Dora Zahnfee', kosten: '38000', tage: '200', woStd: '30' };
const investment = {
  name: 'Dritter Behandlungsstuhl', summe: '60000', afa: '10', fkSumme: '40000', fkZins: '4,5',
};
const staffList = 'In der Praxis beschäftigte Personen';
const examples = ['Einzelpraxis 2 Behandlungsstühle', 'Einzelpraxis 3 Behandlungsstühle'];

// ---- what the person sees ----

async function shot(page, name) {
  await page.screenshot({ path: path.join(outDir, `${name}.png`), fullPage: true });
}

// Runs `action` and waits until the page it leads to is there: its URL, heading or status.
async function go(page, action, { url, heading, status }) {
  await action();
  if (url) await page.waitForURL(url, { timeout: pageLimitMs, waitUntil: 'load' });
  if (heading) await page.locator('h1.heading', { hasText: heading }).waitFor();
  if (status) await page.locator('div.status', { hasText: status }).waitFor();
  await page.waitForLoadState('load');
}

async function headingText(page) {
  return (await page.locator('h1.heading').innerText()).replace(/\s+/g, ' ').trim();
}

async function statusText(page) {
  const s = page.locator('div.status');
  return (await s.count()) ? (await s.first().innerText()).trim() : '';
}

// The names linked in the first table of the page (lists of calculations, staff, ...).
async function listedNames(page) {
  return page.locator('#form table').first().locator('tbody a').allInnerTexts();
}

// The evaluation table as label -> amount; labels without their indentation.
async function evaluationRows(page) {
  return new Map((await tableCells(page, 'table.auswertung')).map((c) => [c[0], c[1]]));
}

// The rows of the table as arrays of cell texts; separator rows left out.
async function tableCells(page, selector) {
  return page.locator(`${selector} tbody tr`).evaluateAll((trs) =>
    trs.filter((tr) => tr.cells.length >= 2)
      .map((tr) => [...tr.cells].map((td) => td.textContent.replace(/\u00a0/g, ' ').trim())));
}

// "312.012" -> 312012.
const whole = (s) => Number(s.replace(/\./g, ''));
// In a CSV file, fixed labels lose the page's leading "= ": no spreadsheet reads a formula.
const csvLabel = (label) => label.replace(/^= /, '');
const isAmount = (s) => /^-?\d{1,3}(\.\d{3})*$/.test(s);

// The labels, amounts and shares of the chart in the page's object element.
async function chartBars(page) {
  const chart = page.locator('object.grafik');
  await chart.waitFor();
  await page.waitForFunction(() => {
    const d = document.querySelector('object.grafik')?.contentDocument;
    return d && d.querySelectorAll('g.balken').length > 0;
  }, null, { timeout: pageLimitMs });
  return chart.evaluate((o) => [...o.contentDocument.querySelectorAll('g.balken')].map((g) => [
    g.querySelector('text.label').textContent, g.querySelector('text.betrag').textContent,
    g.querySelector('text.anteil').textContent]));
}

// A download started by `action`: its suggested name and its bytes.
async function downloaded(page, action, saveAs) {
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: pageLimitMs }),
    action(),
  ]);
  const file = path.join(outDir, saveAs);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

// The lines of a German spreadsheet CSV file as arrays of fields (no quoted fields
// expected in these files).
function csvLines(bytes) {
  assert.deepEqual([...bytes.subarray(0, 3)], [0xEF, 0xBB, 0xBF], 'UTF-8 byte-order mark');
  const text = bytes.subarray(3).toString('utf8');
  assert.ok(text.endsWith('\r\n'), 'CRLF line ends');
  assert.ok(!/[^\r]\n/.test(text), 'every line ends with CRLF');
  return text.slice(0, -2).split('\r\n').map((l) => l.split(';'));
}

async function navTo(page, linkText, target) {
  await go(page, () => page.locator('#nav a', { hasText: linkText }).first().click(), target);
}

async function fill(page, fields) {
  for (const [id, value] of Object.entries(fields)) await page.fill(`#${id}`, value);
}

async function addPerson(page, p) {
  await navTo(page, 'beschäftigte Personen', { heading: staffList });
  await go(page, () => page.getByText('weitere Person aufnehmen').click(),
    { url: /\/app\/personal\/edit\/0/ });
  await page.selectOption('#c-typ', p.typ);
  await fill(page,
    { 'c-name': p.name, 'c-kosten': p.kosten, 'c-tage': p.tage, 'c-woStd': p.woStd });
}

// axe-core, run in the page through the DevTools protocol: the pages' content policy
// allows no injected script.
const axeSource = fs.readFileSync(
  createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const phone = { width: 390, height: 844 };
// A laptop's window of 1280 x 900 at 200 % zoom.
const zoomed = { width: 640, height: 450 };
const desktop = { width: 1280, height: 900 };

// Whether the page fits `size` without sideways scrolling; its width otherwise.
async function fitsWidth(page, size) {
  await page.setViewportSize(size);
  try {
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    return width <= size.width ? true : width;
  } finally {
    await page.setViewportSize(desktop);
  }
}

// The WCAG 2 A and AA rules axe-core finds broken on the page, one line each.
async function accessibilityViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await window.axe.run(document,
      { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
    return result.violations.map((v) =>
      `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
  });
}

// Prints the page as the browser's print dialog would and checks it is one A4 sheet.
async function printsOnOneA4Sheet(page, pdfName) {
  const pdf = await page.pdf({ path: path.join(outDir, pdfName),
    preferCSSPageSize: true, printBackground: true });
  const pages = pdf.toString('latin1').match(/\/Type\s*\/Page(?!s)/g) ?? [];
  assert.equal(pages.length, 1, 'one sheet');
  // A4 portrait is 595 x 842 points.
  const box = /\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/.exec(pdf.toString('latin1'));
  assert.ok(box && Math.abs(box[1] - 595) < 2 && Math.abs(box[2] - 842) < 2,
    `A4 portrait: ${box?.[0]}`);
}

// ---- the flow ----

async function wholeFlow(t, locale) {
  fs.mkdirSync(outDir, { recursive: true });
  for (const f of fs.readdirSync(outDir)) {
    if (/\.(png|txt)$/.test(f)) fs.rmSync(path.join(outDir, f));  // a previous run's pictures
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'praxoria-e2e-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'praxoria-e2e-profile-'));
  const running = startProgram(dir);
  let context;
  try {
    const port = await running.port;
    const base = `http://127.0.0.1:${port}`;
    context = await launchBrowser(profile, { locale });
    const page = await firstPage(context);
    const broken = watchFailures(page);
    const languages = new Set();
    page.on('request', (r) => {
      if (r.resourceType() === 'document') languages.add(r.headers()['accept-language'] ?? '');
    });

    // One step after another; once one fails, the rest would only repeat its fault.
    let failed = false;
    const skip = () => failed && 'an earlier step failed';
    const step = (name, fn) => t.test(name, { skip: skip() }, async () => {
      try {
        await fn();
      } catch (e) {
        failed = true;
        await shot(page, `failed-${name.replace(/[^A-Za-z0-9]+/g, '-')}`).catch(() => {});
        throw e;
      }
    });

    await step('the start page welcomes and offers a new calculation', async () => {
      await go(page, () => page.goto(base + '/'), { heading: 'Startseite' });
      assert.deepEqual([...languages].map((l) => l.slice(0, 2)), [locale.slice(0, 2)],
        'the browser asks for pages in its own language');
      assert.equal(await headingText(page), 'Startseite');
      assert.match(await page.locator('#form').innerText(),
        /Ihre Daten bleiben auf diesem Computer/);
      assert.equal(await page.locator('#nav a', { hasText: 'Betriebseinnahmen' }).count(), 0,
        'no input pages before a calculation is chosen');
      const logo = page.locator('h1.top img[alt="Logo"]');
      assert.ok(await logo.evaluate((img) => img.naturalWidth > 0), 'the logo shows');
      await shot(page, '01-start');
    });

    await step('an empty name is refused, a named calculation is created', async () => {
      await navTo(page, 'Neue Kalkulation erstellen', { url: /\/app\/kalkulation\/edit\/0/ });
      await shot(page, '02-kalkulation-neu');
      await go(page, () => page.click('#c-save'), { status: 'Bitte korrigieren Sie die Fehler' });
      assert.equal(await statusText(page), 'Bitte korrigieren Sie die Fehler');
      await page.fill('#c-name', calcName);
      await go(page, () => page.click('#c-save'), { heading: 'Betriebseinnahmen' });
      assert.equal(await statusText(page), 'Objekt gespeichert');
      // The name shows as typed, "&" included, under the page's heading.
      assert.equal(await headingText(page), `Betriebseinnahmen ${calcName}`);
    });

    await step('the revenue is entered', async () => {
      assert.equal(await valueOf(page, '#c-edit-v-c-min'), '3,38',
        'the preset per-minute target, in German notation');
      await page.fill('#c-edit-v-c-jahr', '280000');
      // Lab fees beyond the revenue are refused beside the field.
      await page.fill('#c-edit-v-c-fremdlabor', '280001');
      await go(page, () => page.click('#c-edit-s'),
        { status: 'Bitte korrigieren Sie die Fehler' });
      assert.match(await page.locator('#form').innerText(),
        /Fremdlaborkosten dürfen die Summe der Betriebseinnahmen nicht überschreiten/);
      await page.fill('#c-edit-v-c-fremdlabor', '56000');
      await page.fill('#c-edit-v-c-prophylaxe', '1,20');
      await shot(page, '03-umsatz');
      await go(page, () => page.click('#c-edit-s'), { heading: staffList });
      assert.equal(await statusText(page), 'Objekt gespeichert');
    });

    await step('two staff, one confirmed after a warning', async () => {
      await addPerson(page, owner);
      await go(page, () => page.click('#c-save'), { heading: staffList });
      assert.deepEqual(await listedNames(page), [owner.name]);

      await addPerson(page, assistant);
      await go(page, () => page.click('#c-save'),
        { status: 'Bitte überprüfen Sie die Warnungen' });
      assert.match(await page.locator('#form').innerText(),
        /Normalerweise haben nur Zahnärzte verrechenbare Zeit\./);
      assert.equal(await valueOf(page, '#c-name'), assistant.name, 'the form keeps the input');
      await shot(page, '04-personal-warnung');
      // The confirmation covers only the value warned about: changed, it warns again.
      await page.fill('#c-woStd', '5');
      await go(page, () => page.click('#c-save'),
        { status: 'Bitte überprüfen Sie die Warnungen' });
      assert.match(await page.locator('#form').innerText(),
        /Normalerweise haben nur Zahnärzte verrechenbare Zeit\./);
      assert.match(await page.locator('#form').innerText(), /Noch nichts gespeichert\./);
      assert.equal(await page.locator('#c-confirm').getAttribute('value'), 'Trotzdem speichern');
      await go(page, () => page.click('#c-confirm'), { heading: staffList });
      assert.equal(await statusText(page), 'Objekt gespeichert');
      assert.deepEqual((await listedNames(page)).sort(), [assistant.name, owner.name].sort());
      assert.match(await page.locator('#form table').innerText(), /36\.000,00/);

      await addPerson(page, hygienist);
      await go(page, () => page.click('#c-save'), { heading: staffList });
      assert.equal(await statusText(page), 'Objekt gespeichert', 'her hours need no confirmation');
      // 215 x 32 / 5 = 1376 and 220 x 5 / 5 = 220 treatment hours.
      assert.equal(await page.locator('#form table tr.summe').innerText(),
        'Summe\tPersonalkosten 74.000,00 € · Unternehmerlohn 110.000,00 € · abrechenbare '
        + 'Behandlungsstunden 1.596 pro Jahr · Prophylaxestunden 1.200 pro Jahr');
      await shot(page, '05-personal-liste');
    });

    await step('the costs are entered and lead to the evaluation', async () => {
      await navTo(page, 'Betriebliche Aufwendungen', { url: /\/app\/kosten/ });
      // One "(Info)" per group, opened in place by the mouse or the keyboard.
      const infos = page.locator('a.info');
      assert.equal(await infos.count(), 6, 'the groups with info texts');
      assert.equal(await infos.first().getAttribute('href'), null, 'links nowhere');
      const scrolled = await page.evaluate(() => window.scrollY);
      await infos.nth(1).focus();
      assert.ok(await infos.nth(1).locator('span.pop').isVisible(), 'opens on focus');
      await infos.nth(1).click();
      assert.ok(await infos.nth(1).locator('span.pop').isVisible(), 'opens on a click');
      assert.ok(Math.abs(await page.evaluate(() => window.scrollY) - scrolled) < 400,
        'the page stays where it was');
      assert.equal(new URL(page.url()).hash, '', 'no jump to a fragment');
      await fill(page, {
        'c-edit-v-c-material-praxis': '18000',
        'c-edit-v-c-raum-miete': '24000',
        'c-edit-v-c-raum-mNk': '4000',
        'c-edit-v-c-raum-mReinigung': '2000',
        'c-edit-v-c-betrieb-beitraege': '6000',
        'c-edit-v-c-kapital-ekWert': '20000',
        'c-edit-v-c-kapital-abschreibung': '15000',
        'c-edit-v-c-privat-tilgung': '12000',
        'c-edit-v-c-privat-steuern': '30000',
      });
      await shot(page, '06-kosten');
      await go(page, () => page.click('#c-edit-s'), { heading: 'Auswertungen' });
      assert.equal(await statusText(page), 'Objekt gespeichert');
      const rows = await evaluationRows(page);
      assert.equal(rows.get('Raumkosten'), '30.000');
      assert.equal(rows.get('Materialkosten'), '18.000');
      // Repayment and taxes are no costs: what is left of the cash flow, in whole euros.
      assert.equal(rows.get('− Tilgung'), '12.000');
      assert.equal(rows.get('− Steuern'), '30.000');
      assert.equal(rows.get('− Vorsorge und Versicherungen'), '0');
      const cashFlow = whole(rows.get('Brutto-Cash-Flow'));
      assert.equal(whole(rows.get('= Frei verfügbar p.a.')), cashFlow - 42000);
      assert.equal(whole(rows.get('= Frei verfügbar pro Monat')),
        Math.floor(Math.floor((cashFlow - 42000) * 100 / 12 + 0.5) / 100));
    });

    await step('an investment is planned', async () => {
      await navTo(page, 'Erweiterungsinvestitionen', { heading: 'Erweiterungsinvestitionen' });
      await go(page, () => page.getByText('neue Erweiterungsinvestition anlegen').click(),
        { url: /\/app\/erweiterung\/edit\/0/ });
      await fill(page, {
        'c-name': investment.name, 'c-summe': investment.summe, 'c-afa': investment.afa,
        'c-fkSumme': investment.fkSumme, 'c-fkZins': investment.fkZins,
      });
      await shot(page, '07-erweiterung');
      await go(page, () => page.click('#c-save'), { heading: /^Erweiterungsinvestitionen/ });
      assert.deepEqual(await listedNames(page), [investment.name]);
    });

    await step('all three evaluations show their figures', async () => {
      await navTo(page, 'Ist-Umsatz', { url: /\/app\/auswertung\/1/ });
      let rows = await evaluationRows(page);
      assert.equal(rows.get('Ist-Umsatz / Betriebseinnahmen'), '280.000');
      assert.equal(rows.get('Personalkosten'), '74.000', 'the owner is not staff cost');
      assert.equal(rows.get('Unternehmerlohn'), '110.000');
      assert.equal(rows.get('Verzinsung Eigenkapital'), '800');
      assert.match(rows.get('Betriebsergebnis') ?? '', /^-?[\d.]+$/);
      assert.equal(rows.get('Fremdlaborkosten'), '56.000', 'the lab fees are a cost of the actual revenue');
      assert.match(rows.get('Kosten pro Behandlungsminute') ?? '', /^\d+,\d{2}$/);
      assert.match(rows.get('Kosten pro Behandlungsstunde') ?? '', /^[\d.]+,\d{2}$/);
      await shot(page, '08-auswertung-ist');

      await navTo(page, 'Ziel-Umsatz', { url: /\/app\/auswertung\/2/ });
      rows = await evaluationRows(page);
      assert.ok(rows.has('Ziel-Umsatz'), [...rows.keys()].join(' | '));
      // 3,38 x (1376 + 220) x 60 min = 323.668,80, plus the prophylaxis.
      assert.equal(rows.get('Ziel-Umsatz'), '410.068');
      assert.ok(!rows.has('Fremdlaborkosten'), 'a target revenue holds no lab fees');
      // The hygienist's 72,000 minutes at 1,20.
      assert.equal(rows.get('davon Prophylaxe'), '86.400');
      assert.equal(await page.locator('#c-umsatz option:checked').innerText(), 'Ziel-Umsatz');
      await shot(page, '09-auswertung-ziel');

      await navTo(page, 'Norvo-Soll-Umsatz', { url: /\/app\/auswertung\/3/ });
      rows = await evaluationRows(page);
      assert.match(rows.get('Norvo-Soll-Umsatz') ?? '', /^[\d.]+$/);
      assert.equal(await page.locator('#c-umsatz option:checked').innerText(), 'Norvo-Soll-Umsatz');
      assert.ok(!rows.has('Erweiterungsinvestitionen'));
      await shot(page, '10-auswertung-norvo');

      // With the planned investment: its depreciation and interest join the costs.
      await page.selectOption('#c-typ', '1');
      await go(page, () => page.click('#c-ok'), { url: /\/app\/auswertung\/q/ });
      rows = await evaluationRows(page);
      assert.equal(await page.locator('#c-typ option:checked').innerText(),
        'mit Erweiterungsinvestitionen');
      assert.ok(rows.has('Erweiterungsinvestitionen'), [...rows.keys()].join(' | '));
      assert.ok(rows.has('Verzinsung EK Erweiterungsinvestitionen'));
      await shot(page, '11-auswertung-mit-erweiterung');
    });

    await step('the practice\'s longest evaluation still prints on one A4 page', async () => {
      await navTo(page, 'Ist-Umsatz', { url: /\/app\/auswertung\/1/ });
      await page.selectOption('#c-typ', '1');
      await go(page, () => page.click('#c-ok'), { url: /\/app\/auswertung\/q/ });
      const rows = await evaluationRows(page);
      for (const label of ['Fremdlaborkosten', 'Erweiterungsinvestitionen', 'Kosten pro Behandlungsminute',
        '− Tilgung', '− Steuern', '= Frei verfügbar pro Monat']) {
        assert.ok(rows.has(label), `${label}: ${[...rows.keys()].join(' | ')}`);
      }
      // The repayment: 12.000 of existing loans and 40.000 / 10 of the planned chair.
      assert.equal(rows.get('− Tilgung'), '16.000');
      await chartBars(page);
      await printsOnOneA4Sheet(page, 'auswertung-praxis.pdf');
    });

    await step('the practice is set beside the average practice', async () => {
      await navTo(page, 'Durchschnittspraxis',
        { heading: 'Vergleich mit der Durchschnittspraxis' });
      assert.match(await page.locator('#form').innerText(),
        /Quelle: BZÄK\/KZBV, Daten & Fakten 2019 \(Kostenstruktur einer durchschnittlichen Praxis, Jahr 2016\); Jahr 2016/);
      const rows = new Map((await tableCells(page, 'table.betriebsvergleich'))
        .map((r) => [r[0], r.slice(1)]));
      assert.deepEqual([...rows.keys()].slice(0, 8), ['Personal', 'Fremdlabor', 'Material', 'Raum',
        'Abschreibungen', 'Zinsen', 'Übrige', 'Betriebsausgaben']);
      const [labor, laborShare, laborReference, laborDifference] = rows.get('Fremdlabor');
      assert.equal(labor, '56.000', 'the lab fees entered on the revenue page');
      assert.equal(laborReference, '24,9 %');
      // The difference is the two shares' difference, in points.
      const tenths = (t) => Math.round(Number(t.replace(/[ %+]/g, '').replace('−', '-')
        .replace(',', '.')) * 10);
      assert.equal(tenths(laborDifference), tenths(laborShare) - tenths(laborReference));
      const groups = [...rows.entries()].slice(0, 7)
        .reduce((sum, [, cells]) => sum + whole(cells[0]), 0);
      assert.ok(Math.abs(groups - whole(rows.get('Betriebsausgaben')[0])) <= 7,
        'the groups make up the expenses (whole euros, each rounded down)');
      assert.ok(await page.locator('object.grafik').isVisible(), 'the chart of paired bars');
      await shot(page, '12-betriebsvergleich');
    });

    let exported;
    await step('the calculation is downloaded', async () => {
      const [download] = await Promise.all([
        page.waitForEvent('download', { timeout: pageLimitMs }),
        page.locator('#nav a', { hasText: 'Kalkulation speichern / Download' }).click(),
      ]);
      assert.equal(download.suggestedFilename(), `${calcName}.txt`);
      exported = path.join(outDir, 'export.txt');
      await download.saveAs(exported);
      const text = fs.readFileSync(exported, 'utf8');
      for (const name of [calcName, owner.name, assistant.name, investment.name]) {
        assert.ok(text.includes(name), `the file holds ${name}`);
      }
    });

    await step('the downloaded file is uploaded again as a second calculation', async () => {
      await navTo(page, 'Kalkulation öffnen', { heading: 'Kalkulation Auswahl' });
      assert.deepEqual(await listedNames(page), [calcName]);
      await chooseFile(page, '#c-file', exported);
      await go(page, () => page.click('#c-ok'), { status: 'Datei importiert' });
      assert.match(await headingText(page), /^Betriebseinnahmen /);
      assert.match(await valueOf(page, '#c-edit-v-c-jahr'), /^280\.000(,00)?$/,
        'the imported revenue');
      await navTo(page, 'Kalkulation öffnen', { heading: 'Kalkulation Auswahl' });
      assert.deepEqual(await listedNames(page), [calcName, calcName]);
      await shot(page, '12-kalkulation-liste');
    });

    const exampleRows = new Map();
    await step('both examples load', async () => {
      for (const [i, example] of examples.entries()) {
        const n = i + 2;
        await navTo(page, 'Kalkulation öffnen', { heading: 'Kalkulation Auswahl' });
        // The link shows what loading does; its button loads it.
        await go(page, () => page.locator('#form a', { hasText: example }).click(),
          { heading: 'Beispiel laden' });
        await go(page, () => page.click('#c-ok'), { status: 'Beispiel geladen und aktiviert' });
        assert.match(await headingText(page), new RegExp(`${example}$`));
        await navTo(page, 'Ist-Umsatz', { url: /\/app\/auswertung\/1/ });
        const rows = await evaluationRows(page);
        assert.match(rows.get('Ist-Umsatz / Betriebseinnahmen') ?? '', /^[\d.]+$/);
        if (n === 2) assert.equal(rows.get('Ist-Umsatz / Betriebseinnahmen'), '312.012');
        exampleRows.set(example, rows);
        await shot(page, `13-beispiel-${n}`);
      }
      await navTo(page, 'Kalkulation öffnen', { heading: 'Kalkulation Auswahl' });
      assert.deepEqual((await listedNames(page)).sort(), [calcName, calcName, ...examples].sort());
    });

    await step('a calculation is copied and the copy changed on its own', async () => {
      const original = examples[1];
      const copy = `Kopie von ${original}`;
      await go(page, () => page.locator('#form table a', { hasText: original }).click(),
        { heading: 'Kalkulation - bearbeiten' });
      await navTo(page, 'Ist-Umsatz', { url: /\/app\/auswertung\/1/ });
      const before = await evaluationRows(page);
      await navTo(page, 'Kalkulation kopieren', { heading: 'Kalkulation kopieren' });
      await go(page, () => page.click('#c-ok'),
        { status: `Kalkulation kopiert: „${copy}“ ist jetzt ausgewählt` });
      assert.equal(await headingText(page), `Kalkulation - bearbeiten ${copy}`);
      assert.equal(await valueOf(page, '#c-name'), copy);
      await shot(page, '14-kalkulation-kopie');
      await navTo(page, 'Ist-Umsatz', { url: /\/app\/auswertung\/1/ });
      assert.deepEqual(await evaluationRows(page), before, 'the copy has the same figures');
      await navTo(page, 'Betriebseinnahmen', { url: /\/app\/umsatz/ });
      await page.fill('#c-edit-v-c-jahr', '700000');
      await go(page, () => page.click('#c-edit-s'), { heading: staffList });
      await navTo(page, 'Ist-Umsatz', { url: /\/app\/auswertung\/1/ });
      assert.equal((await evaluationRows(page)).get('Ist-Umsatz / Betriebseinnahmen'), '700.000');
      await navTo(page, 'Kalkulation öffnen', { heading: 'Kalkulation Auswahl' });
      await go(page, () => page.locator('#form table a', { hasText: original }).first().click(),
        { heading: 'Kalkulation - bearbeiten' });
      assert.equal(await headingText(page), `Kalkulation - bearbeiten ${original}`);
      await navTo(page, 'Ist-Umsatz', { url: /\/app\/auswertung\/1/ });
      assert.deepEqual(await evaluationRows(page), before, 'the original is unchanged');
      assert.match(await page.locator('div.doku').innerText(),
        /alle behandelnden Personen zusammen/, 'the evaluation explains itself');
    });

    await step('the evaluation shows a chart that matches its table', async () => {
      await navTo(page, 'Ist-Umsatz', { url: /\/app\/auswertung\/1/ });
      const cells = await tableCells(page, 'table.auswertung');
      const table = new Map(cells.map((c) => [c[0], c]));
      assert.equal(table.get('Kostenstruktur der Praxis')[2], 'Anteil am Umsatz');
      assert.equal(table.get('Ist-Umsatz / Betriebseinnahmen')[2], '100,0 %');
      const bars = await chartBars(page);
      assert.deepEqual(bars.map((b) => b[0]), ['Ist-Umsatz / Betriebseinnahmen', 'Personalkosten',
        'Materialkosten', 'Raumkosten', 'Übrige Betriebskosten', 'Gerätekosten',
        'Sonstige Kosten', 'Betriebsergebnis', table.has('Überdeckung (rechnerischer Gewinn)')
          ? 'Überdeckung (rechnerischer Gewinn)' : 'Unterdeckung (rechnerischer Verlust)']);
      for (const [label, amount, share] of bars) {
        assert.deepEqual([amount, share], table.get(label).slice(1, 3), label);
      }
      assert.ok(await page.locator('object.grafik').isVisible(), 'the chart shows');
      const box = await page.locator('object.grafik').boundingBox();
      assert.ok(box.width >= 600 && box.height >= 250, JSON.stringify(box));
      await shot(page, '15-auswertung-grafik');
      await page.locator('div.grafik').screenshot({ path: path.join(outDir, '16-grafik.png') });
    });

    await step('the evaluation prints as one A4 page without navigation', async () => {
      await page.selectOption('#c-typ', '1');
      await go(page, () => page.click('#c-ok'), { url: /\/app\/auswertung\/q/ });
      await chartBars(page);
      await page.emulateMedia({ media: 'print' });
      assert.ok(!(await page.locator('#nav').isVisible()), 'no navigation on paper');
      assert.ok(!(await page.locator('#c-typ').isVisible()), 'no parameter form on paper');
      assert.ok(!(await page.locator('#c-ok').isVisible()));
      const head = await page.locator('div.druckkopf').innerText();
      assert.match(head, new RegExp(`Kalkulation: ${examples[1]}`));
      assert.match(head, /Auswertung: Ist-Umsatz \/ Betriebseinnahmen, mit Erweiterungsinvestitionen/);
      assert.match(head, /Stand: \d{2}\.\d{2}\.\d{4}/);
      assert.ok(await page.locator('table.auswertung').isVisible());
      assert.ok(await page.locator('object.grafik').isVisible());
      await shot(page, '17-druckansicht');
      // Back to the browser's own media choice, so that printing uses the print sheet.
      await page.emulateMedia({ media: null });
      await printsOnOneA4Sheet(page, 'auswertung.pdf');
    });

    await step('the evaluation downloads as CSV with the same numbers', async () => {
      await navTo(page, 'Ist-Umsatz', { url: /\/app\/auswertung\/1/ });
      const cells = await tableCells(page, 'table.auswertung');
      const csv = await downloaded(page,
        () => page.getByText('Als CSV-Datei herunterladen').click(), 'auswertung.csv');
      assert.equal(csv.name, 'Einzelpraxis 3 Behandlungsstühle_Ist-Umsatz.csv');
      const lines = csvLines(csv.bytes);
      assert.deepEqual(lines[0], ['Kalkulation', examples[1]]);
      const byLabel = new Map(lines.map((l) => [l[0], l]));
      let compared = 0;
      for (const [label, amount, share] of cells) {
        if (!isAmount(amount)) continue;
        assert.deepEqual(byLabel.get(csvLabel(label)).slice(2),
          [String(whole(amount)), share.replace(/ %$/, '')], label);
        compared += 1;
      }
      assert.ok(compared >= 15, `${compared} lines compared`);
      assert.equal(byLabel.get(cells[1][0])[2], cells[1][1], 'the minute rate, decimal comma');
      // The level-1 cost lines add up to the operating expenses.
      const from = lines.findIndex((l) => l[0] === 'Kostenstruktur der Praxis');
      const to = lines.findIndex((l) => l[0] === 'Betriebsausgaben');
      const groups = lines.slice(from + 1, to).filter((l) => l[1] === '1');
      assert.ok(groups.length >= 6, groups.map((l) => l[0]).join(' | '));
      assert.equal(groups.reduce((sum, l) => sum + Number(l[2]), 0), Number(lines[to][2]));
    });

    await step('a base and a scenario are compared, better and worse marked, on one sheet', async () => {
      const [base, scenario] = examples;
      await navTo(page, 'Vergleich', { heading: 'Vergleich' });
      await shot(page, '18-vergleich-auswahl');
      await page.selectOption('#c-basis', { label: base });
      for (const box of await page.locator('ul.kalkwahl input').all()) await box.uncheck();
      await go(page, () => page.click('#c-ok'), {
        status: 'Bitte wählen Sie eine Basis und ein bis drei Szenarien für den Vergleich aus.',
      });
      // By the label's exact text: Playwright's getByLabel knows only HTML documents' labels.
      const box = page.locator('ul.kalkwahl label').filter({ hasText: new RegExp(`^${scenario}$`) });
      await page.locator(`#${await box.getAttribute('for')}`).check();
      await go(page, () => page.click('#c-ok'), { url: /\/app\/vergleich\/q/ });
      assert.equal(await statusText(page), '');
      assert.match(await page.locator('p.legende').innerText(),
        /Die Differenz ist jeweils Szenario minus Basis; grün ist günstiger, rot ungünstiger/);
      const head = await page.locator('table.vergleich thead th').allInnerTexts();
      assert.deepEqual(head,
        ['Position', `Basis: ${base}`, `Szenario: ${scenario}`, 'Szenario − Basis']);
      const cells = await tableCells(page, 'table.vergleich');
      const [a, b] = [exampleRows.get(base), exampleRows.get(scenario)];
      let compared = 0;
      for (const [label, x, y, diff] of cells) {
        if (!isAmount(x) || !isAmount(y)) continue;
        assert.equal(x, a.get(label), label);
        assert.equal(y, b.get(label), label);
        assert.equal(whole(diff), whole(y) - whole(x), `${label}: ${y} - ${x} = ${diff}`);
        compared += 1;
      }
      assert.ok(compared >= 15, `${compared} lines compared`);
      // The larger practice pays more staff: worse, red; it earns more: better, green.
      const judged = async (label) => page.locator('table.vergleich tr', { hasText: label })
        .first().locator('td.differenz').getAttribute('class');
      assert.match(await judged('Personalkosten'), /\bschlechter\b/);
      assert.match(await judged('Ist-Umsatz / Betriebseinnahmen'), /\bbesser\b/);
      assert.match(cells.find((c) => c[0] === 'Personalkosten')[3], /^\+/);
      await shot(page, '19-vergleich');
      assert.equal(await fitsWidth(page, zoomed), true, 'the comparison at 200 %');
      assert.deepEqual(await accessibilityViolations(page), [], 'the comparison\'s table');
      await page.emulateMedia({ media: 'print' });
      assert.ok(!(await page.locator('#nav').isVisible()), 'no navigation on paper');
      assert.ok(!(await page.locator('#c-ok').isVisible()), 'no buttons on paper');
      assert.match(await page.locator('div.druckkopf').innerText(), /Stand: \d{2}\.\d{2}\.\d{4}/);
      await page.emulateMedia({ media: null });
      await printsOnOneA4Sheet(page, 'vergleich.pdf');

      const csv = await downloaded(page,
        () => page.getByText('Als CSV-Datei herunterladen').click(), 'vergleich.csv');
      assert.equal(csv.name, `Vergleich_${base}_${scenario}.csv`);
      const lines = new Map(csvLines(csv.bytes).map((l) => [l[0], l]));
      assert.deepEqual(lines.get('Position'),
        ['Position', 'Ebene', `Basis: ${base}`, `Szenario: ${scenario}`, 'Szenario − Basis']);
      for (const [label, x, y, diff] of cells) {
        if (!isAmount(x) || !isAmount(y)) continue;
        assert.deepEqual(lines.get(csvLabel(label)).slice(2),
          [x, y, diff].map((v) => String(whole(v))), label);
      }
    });

    await step('every main page is accessible and fits a phone', async () => {
      await page.setViewportSize(phone);
      try {
        const pages = [
          ['Kalkulation öffnen', { heading: 'Kalkulation Auswahl' }, 'liste'],
          ['Betriebseinnahmen', { url: /\/app\/umsatz/ }, 'umsatz'],
          ['beschäftigte Personen', { heading: staffList }, 'personal'],
          ['Betriebliche Aufwendungen', { url: /\/app\/kosten/ }, 'kosten'],
          ['Ist-Umsatz', { url: /\/app\/auswertung\/1/ }, 'auswertung'],
          ['Vergleich', { heading: 'Vergleich' }, 'vergleich'],
          ['Durchschnittspraxis', { heading: 'Vergleich mit der Durchschnittspraxis' },
            'betriebsvergleich'],
        ];
        const check = async (name) => {
          assert.deepEqual(await accessibilityViolations(page), [], name);
          const width = await page.evaluate(() => document.documentElement.scrollWidth);
          assert.ok(width <= phone.width, `${name}: ${width} px wide`);
          await shot(page, `30-telefon-${name}`);
        };
        for (const [link, target, name] of pages) {
          await navTo(page, link, target);
          await check(name);
          if (name === 'personal') {
            await go(page, () => page.locator('#form table a').first().click(),
              { url: /\/app\/personal\/edit\/\d+/ });
            await check('person');
          }
        }
        for (const [link, target] of [['Ist-Umsatz', { url: /\/app\/auswertung\/1/ }],
          ['Durchschnittspraxis', { heading: 'Vergleich mit der Durchschnittspraxis' }]]) {
          await navTo(page, link, target);
          assert.equal(await fitsWidth(page, zoomed), true, `${link} at 200 %`);
          await page.setViewportSize(phone);
        }
        // The keyboard's first stop leads past the menu.
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Zum Inhalt');
        assert.equal(await page.evaluate(() => document.documentElement.getAttribute('xml:lang')),
          'de');
      } finally {
        await page.setViewportSize(desktop);
      }
    });

    await step('a calculation is deleted after it asked', async () => {
      const victim = examples[0];
      const question =
        `Kalkulation „${victim}“ mit 5 Personen und 0 Erweiterungsinvestitionen löschen?`;
      await navTo(page, 'Kalkulation öffnen', { heading: 'Kalkulation Auswahl' });
      await go(page, () => page.locator('#form table a', { hasText: victim }).click(),
        { heading: 'Kalkulation - bearbeiten' });
      assert.equal(await valueOf(page, '#c-name'), victim);
      await go(page, () => page.click('#c-delete'), { status: question });
      assert.equal(await statusText(page), question);
      await shot(page, '20-kalkulation-loeschen-frage');
      // "Nein" keeps it and returns to the form.
      await go(page, () => page.getByRole('button', { name: 'Nein, Objekt behalten' }).click(),
        { heading: 'Kalkulation - bearbeiten' });
      assert.equal(await valueOf(page, '#c-name'), victim);
      await navTo(page, 'Kalkulation öffnen', { heading: 'Kalkulation Auswahl' });
      assert.ok((await listedNames(page)).includes(victim), 'kept');
      await go(page, () => page.locator('#form table a', { hasText: victim }).click(),
        { heading: 'Kalkulation - bearbeiten' });
      await go(page, () => page.click('#c-delete'), { status: question });
      await go(page, () => page.getByRole('button', { name: 'Ja, Objekt löschen' }).click(),
        { status: 'Kalkulation gelöscht' });
      assert.equal(await headingText(page), 'Kalkulation Auswahl', 'nothing selected any more');
      const left = await listedNames(page);
      assert.ok(!left.includes(victim), left.join(' | '));
      assert.equal(left.length, 4);
      await shot(page, '21-kalkulation-geloescht');
    });

    await step('a download keeps the name with its umlauts and its extension', async () => {
      const name = 'Praxis Dr. Weiß 2026';
      await navTo(page, 'Neue Kalkulation erstellen', { url: /\/app\/kalkulation\/edit\/0/ });
      await page.fill('#c-name', name);
      await go(page, () => page.click('#c-save'), { heading: 'Betriebseinnahmen' });
      const file = await downloaded(page,
        () => page.locator('#nav a', { hasText: 'Kalkulation speichern / Download' }).click(),
        'weiss.txt');
      assert.equal(file.name, `${name}.txt`);
      assert.ok(file.bytes.toString('utf8').includes(name), 'the file holds the name');
    });

    await step('250 calculations are paged through and one is found by name', async () => {
      await navTo(page, 'Kalkulation öffnen', { heading: 'Kalkulation Auswahl' });
      assert.match(await page.locator('#form').innerText(),
        /Jede Änderung wird sofort gespeichert/);
      const earlier = await listedNames(page);
      // The rest are made as the name form makes them, without clicking 200 times.
      const session = await valueOf(page, 'input[name="session"]');
      for (let i = earlier.length; i < 250; i += 1) {
        const rs = await page.request.post(`${base}/app/kalkulation/edit/q`, {
          form: { session, 'c-id': '0', 'c-name': `Variante ${String(i).padStart(3, '0')}`,
            'c-save': 'x' },
        });
        assert.equal(rs.status(), 200);
      }
      await navTo(page, 'Kalkulation öffnen', { heading: 'Kalkulation Auswahl' });
      const seen = [];
      for (let n = 1; n <= 3; n += 1) {
        assert.equal(await page.locator('p.seiten span.seite').first().innerText(),
          `Seite ${n} von 3`);
        const names = await listedNames(page);
        assert.equal(names.length, n < 3 ? 100 : 50, `page ${n}`);
        seen.push(...names);
        if (n < 3) {
          await go(page, () => page.locator('p.seiten a[rel="next"]').first().click(),
            { heading: 'Kalkulation Auswahl' });
        }
      }
      // Every calculation exactly once (two of the earlier ones share a name).
      const variants = Array.from({ length: 250 - earlier.length },
        (_, i) => `Variante ${String(i + earlier.length).padStart(3, '0')}`);
      assert.deepEqual([...seen].sort(), [...earlier, ...variants].sort());
      await page.fill('#c-suche', 'variante 123');
      await go(page, () => page.click('#c-suchen'), { heading: 'Kalkulation Auswahl' });
      assert.equal(await page.locator('p.treffer').innerText(), '1 Treffer');
      assert.deepEqual(await listedNames(page), ['Variante 123']);
      await shot(page, '31-kalkulation-suche');
    });

    await step('no page or resource failed to load, no console error', async () => {
      assert.deepEqual(broken, []);
    });
  } finally {
    await closeAll(context, running, [dir, profile]);
  }
}

// Browsers set to German and to English: the calculator speaks German to both.
for (const locale of ['de-DE', 'en-US']) {
  test(`a person works out a practice's numbers in the browser (${locale})`,
    { timeout: wholeFlowLimitMs }, (t) => wholeFlow(t, locale));
}
