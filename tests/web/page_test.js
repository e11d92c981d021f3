// The page as a place to study, in Debian's chromium at a desktop's size
// and a phone's: every state of it in words, without sideways scroll and
// without a serious accessibility fault; the keyboard alone from the first
// prompt to the download; the clipboard; the results as a table; examples,
// links, the terminal's width, leaving during a table, and the page offline.
//   node --test tests/web/page_test.js   (ULP_WEB_SITE: the site's directory)
'use strict';
const assert = require('assert');
const fs = require('fs');
const { test } = require('node:test');
const {
  desktop, phone, servedSite, openPage, closePage, terminalText, waitForText, exitStatus, waitForState,
  accessibilityFaults, scrollsSideways, screenshot,
} = require('./browser');
const { goldenSessions } = require('./golden_sessions');
const { prompts, withEchoes, upToPrompt, answer, typeLine } = require('./dialog');

const sizes = [['desktop', desktop], ['phone', phone]];
const session = (name) => goldenSessions().find((s) => s.name === name);
const workedExample = session('worked_example');
const workedAnswers = ['4', 't', '1 2 0.5', 'n'];

const site = servedSite();

const open = (options) => openPage(site.chromium.browser, site.server.url, options);

const words = (page) => page.textContent('#status-text');
const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  if (element.classList.contains('xterm-helper-textarea')) return 'terminal';
  return element.id || element.tagName.toLowerCase() + ':' + element.textContent.trim().slice(0, 40);
});

// The page as it stands: a screenshot, no sideways scroll, no serious fault.
async function check(page, name, state) {
  await screenshot(page, state + '-' + name);
  assert.strictEqual(await scrollsSideways(page), false, name + ': the page scrolls sideways');
  assert.deepStrictEqual(await accessibilityFaults(page), [], name + ', ' + state);
}

for (const [name, size] of sizes) {
  test('every state of the page at ' + size.width + 'x' + size.height + ': in words, ' +
       'no sideways scroll, no serious accessibility fault', async () => {
    const page = await open({ size });
    await check(page, name, '1-first-load');
    assert.match(await page.textContent('#files-kept'), /kept in this browser's memory, at most 256 MB/);
    await waitForState(page, 'answer');
    assert.strictEqual(await words(page), 'waiting for your answer');
    await answer(page, upToPrompt(workedExample.out, prompts[2]), ['8', 'wide', '1 2000000 1']);
    await waitForText(page, (text) => / of 2000000 rows/.test(text), 'the status line', 60000);
    assert.strictEqual(await words(page), 'tabulating — Ctrl+C stops');
    await check(page, name, '2-tabulating');
    await waitForText(page, (text) => text.endsWith(prompts[3].trimEnd()), 'the next prompt', 120000);
    await check(page, name, '3-waiting-for-an-answer');
    await typeLine(page, 'n');
    await waitForState(page, 'key');
    assert.strictEqual(await words(page), 'waiting for a key');
    await check(page, name, '4-key-wait');
    await page.keyboard.press('Enter');
    assert.strictEqual(await exitStatus(page), 'finished: exit status 0');
    await page.waitForSelector('body[data-pictures="drawn"][data-tables="shown"]', { timeout: 60000 });
    await check(page, name, '5-finished');
    // A tap on the picture opens it full size.
    const [full] = await Promise.all([page.context().waitForEvent('page'), page.click('.picture-tap')]);
    await full.waitForLoadState();
    assert.match(await full.evaluate(() => document.documentElement.outerHTML), /^<svg[^>]*>/);
    await closePage(page);
  });
}

// From the first prompt to the download and back, with the keyboard alone;
// Tab never types into an answer, and every focus is visible.
for (const [name, size] of sizes) {
  test('the keyboard alone at ' + size.width + 'x' + size.height + ': a run, its download, and another run',
       async () => {
    const page = await open({ size });
    await waitForState(page, 'answer');
    assert.strictEqual(await focused(page), 'terminal');
    await page.keyboard.press('Tab');
    assert.notStrictEqual(await focused(page), 'terminal', 'Tab leaves the terminal');
    await page.keyboard.press('Shift+Tab');
    assert.strictEqual(await focused(page), 'terminal', 'Shift+Tab comes back');
    const screen = await answer(page, workedExample.out, workedAnswers);
    await waitForState(page, 'key');
    assert.strictEqual(await terminalText(page), screen, 'no tab reached an answer');
    await page.keyboard.press('Space');
    await exitStatus(page);
    await page.waitForSelector('body[data-results="shown"]');
    assert.strictEqual(await focused(page), 'results-heading', 'the focus moves to the results');

    let steps = 0;
    while (!(await focused(page)).startsWith('a:Download') && ++steps < 10) await page.keyboard.press('Tab');
    assert.ok(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle !== 'none'),
              'the focus is visible');
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
    assert.ok(fs.readFileSync(await download.path()).equals(workedExample.rez));

    steps = 0;
    while ((await focused(page)) !== 'again' && ++steps < 40) await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await waitForText(page, (text) => text === prompts[0].trimEnd(), 'the first prompt again');
    assert.strictEqual(await focused(page), 'terminal');
    await page.keyboard.type('4');
    await waitForText(page, (text) => text === prompts[0] + '4', 'the answer typed');
    await closePage(page);
  });
}

// (Each run has a program worker of its own.)
test('Run again, by one click or two, starts one run with the focus in the terminal', async () => {
  const page = await open();
  let programs = 1;  // the first run's
  page.on('worker', (worker) => { if (worker.url().endsWith('/program_worker.js')) ++programs; });
  await waitForState(page, 'answer');
  for (const clicks of [1, 2]) {
    await page.keyboard.type('8');
    await page.click('#again', { clickCount: clicks });
    await waitForState(page, 'answer');
    assert.strictEqual(await focused(page), 'terminal', clicks + ' clicks');
    await page.keyboard.type('16');
    await waitForText(page, (text) => text === prompts[0] + '16', 'the answer in a fresh run, ' + clicks + ' clicks');
  }
  assert.strictEqual(programs, 3, 'one run for each click or double click');
  await closePage(page);
});

test('Ctrl+C copies a selection, and interrupts without one; Ctrl+V pastes', async () => {
  const page = await open({ context: { permissions: ['clipboard-read', 'clipboard-write'] } });
  await waitForState(page, 'answer');
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  for (const keys of ['Control+C', 'Control+Shift+C']) {
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.evaluate(() => terminal.select(1, 0, 10));
    await page.keyboard.press(keys);
    assert.strictEqual(await clipboard(), 'Input real', keys);
    assert.strictEqual(await words(page), 'waiting for your answer', keys + ' does not interrupt');
  }
  await page.evaluate(() => terminal.clearSelection());
  await page.evaluate(() => navigator.clipboard.writeText('4\n'));
  await page.keyboard.press('Control+V');
  await page.evaluate(() => navigator.clipboard.writeText('t\n'));
  await page.keyboard.press('Control+Shift+V');
  await waitForText(page, (text) => text === withEchoes(workedExample.out, ['4', 't', '']).readsAt[2],
                    'two pasted answers');
  await page.keyboard.press('Control+C');
  assert.strictEqual(await exitStatus(page), 'finished: exit status 0');
  assert.match(await terminalText(page), /xStep: \^Cvelmar: error \(200\)/);
  await closePage(page);
});

// The golden file of the edge cases of kind 4, as the page's table shows it:
// every row, with its columns explained, and the file as text.
test('the table view of a golden file', async () => {
  const page = await open();
  const edges = session('kind4_edges');
  await answer(page, edges.out, edges.input.replace(/\n$/, '').split('\n'));
  await waitForState(page, 'key');
  await page.keyboard.press('x');
  await waitForState(page, 'ended');
  await page.waitForSelector('body[data-tables="shown"]');
  // The rows in view at the top, and at the end.
  const shown = new Map();
  for (const share of [0, 1]) {
    await page.$eval('.rows', (view, share) => { view.scrollTop = view.scrollHeight * share; }, share);
    await new Promise((resolve) => setTimeout(resolve, 300));
    for (const row of await page.$$eval('.rows tbody tr', (trs) => trs.map((tr) => ({
      cells: Array.from(tr.cells, (cell) => cell.textContent), mark: tr.className })))) shown.set(Number(row.cells[0]), row);
  }
  const text = edges.rez.toString('latin1');
  const rows = text.split('\r\n').filter((line) => /^  x1 /.test(line)).length;
  assert.strictEqual(await page.getAttribute('.rows table', 'aria-rowcount'), String(rows + 1), 'every row of the file');
  assert.strictEqual(shown.size, rows, 'every row shown');
  const expected = {
    1: [['1', '0.0000000E+00', '-126', '1.4012985E-45', '>x', '=x'], 'range-start'],
    3: [['3', '9.9999461E-41', '-133', '0.0000000E+00', '=x', '=x'], 'range-start'],
    4: [['4', '3.4028235E+38', '127', '2.0282410E+31', '>x', '>x  (x2 = Infinity)'], 'range-start'],
    8: [['8', '2.0000000E-01', '-3', '1.4901161E-08', '>x', '>x  (x2 = 2.0000002E-01)'], 'ulp-change'],
    10: [['10', '4.0000001E-01', '-2', '2.9802322E-08', '>x', '>x  (x2 = 4.0000004E-01)'], ''],
    18: [['18', '1.5000000E+00', '0', '1.1920929E-07', '>x', '=x'], 'ulp-change'],
    19: [['19', '1.0000000E+00', '0', '1.1920929E-07', '>x', '=x'], ''],
  };
  for (const [number, [cells, mark]] of Object.entries(expected)) {
    assert.deepStrictEqual(shown.get(Number(number)), { cells, mark }, 'row ' + number);
  }
  assert.match(await page.textContent('.table-caption'), new RegExp('^' + rows + ' rows in 9 ranges\\.'));
  const notes = await page.$$eval('.column-notes dt', (terms) => terms.map((term) => term.textContent));
  assert.deepStrictEqual(notes, ['#', 'x', 'E', 'ULP(x)', 'x1 = x + ULP(x)', 'x2 = x + ULP(x)/2']);
  // The download keeps the exact bytes, as text (to open in a tab too).
  const file = await page.evaluate(async () => {
    const response = await fetch(document.querySelector('#results a[download]').href);
    return { type: response.headers.get('content-type'), bytes: Array.from(new Uint8Array(await response.arrayBuffer())) };
  });
  assert.match(file.type, /^text\/plain/);
  assert.ok(Buffer.from(file.bytes).equals(edges.rez));
  await closePage(page);
});

test('an example types its answers, as a student would', async () => {
  const page = await open();
  await waitForState(page, 'answer');
  await page.getByRole('button', { name: /^Worked example/ }).click();
  const screen = withEchoes(workedExample.out, workedAnswers).screen;
  await waitForText(page, (text) => text === screen, 'the worked example typed');
  await page.keyboard.press('x');
  assert.strictEqual(await exitStatus(page), 'finished: exit status 0');
  await closePage(page);
});

test('a link carries the answers, shows them, and types them only when asked', async () => {
  const page = await open({ context: { permissions: ['clipboard-read', 'clipboard-write'] } });
  assert.strictEqual(await page.isDisabled('#copy-link'), true, 'no answers, no link');
  const screen = await answer(page, workedExample.out, workedAnswers);
  await waitForState(page, 'key');
  await page.click('#copy-link');
  await page.waitForFunction(() => document.getElementById('link-note').textContent.startsWith('Link copied'));
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.strictEqual(link, site.server.url + '#answers=4%0At%0A1%202%200.5%0An');
  await closePage(page);

  const opened = await openPage(site.chromium.browser, link);
  await waitForState(opened, 'answer');
  assert.deepStrictEqual(await opened.$$eval('#link-answers li', (items) => items.map((item) => item.textContent)),
                         workedAnswers);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.strictEqual(await terminalText(opened), prompts[0].trimEnd(), 'nothing runs before the button');
  await opened.click('#run-link');
  await waitForText(opened, (text) => text === screen, 'the answers typed');
  await opened.context().close();

  // A link longer than a link may be shows no answers to type.
  const long = await openPage(site.chromium.browser, site.server.url + '#answers=' + '1%20'.repeat(700));
  assert.strictEqual(await long.isVisible('#run-link'), false);
  assert.match(await long.textContent('#link-problem'), /longer than a link of this page may be/);
  await long.context().close();
});

// The terminal's columns follow its box, and the program sees them: the
// status line fits the width, and a terminal under 20 columns has none.
test('the terminal follows the window, and the status line its width', async () => {
  const page = await open({ size: phone });
  const columns = () => page.evaluate(() => terminal.cols);
  const phoneColumns = await columns();
  assert.ok(phoneColumns >= 30 && phoneColumns < 50, String(phoneColumns));
  await answer(page, upToPrompt(workedExample.out, prompts[2]), ['8', 'narrow', '1 3000000 1']);
  const statusLine = async () => (await terminalText(page)).split('\n').pop();
  await waitForText(page, (text) => / of 3000000 rows/.test(text), 'the status line', 60000);
  assert.ok((await statusLine()).length < phoneColumns, await statusLine());
  await page.setViewportSize({ width: 180, height: 700 });
  await page.waitForFunction(() => terminal.cols < 20);
  await waitForText(page, (text) => !/rows|done/.test(text.split('\n').pop()), 'no status line');
  await page.setViewportSize(desktop);
  await page.waitForFunction(() => terminal.cols > 60);
  await waitForText(page, (text) => /rows\/s/.test(text.split('\n').pop()), 'the widest status line', 30000);
  await page.keyboard.press('Control+C');
  await exitStatus(page);
  await closePage(page);
});

test('leaving the page during a table asks first', async () => {
  const page = await open();
  await answer(page, upToPrompt(workedExample.out, prompts[2]), ['8', 'leave', '1 3000000 1']);
  await waitForState(page, 'tabulating');
  const dialog = new Promise((resolve) => page.once('dialog', resolve));
  await page.close({ runBeforeUnload: true });
  const asked = await dialog;
  assert.strictEqual(asked.type(), 'beforeunload');
  await asked.dismiss();
  assert.strictEqual(page.isClosed(), false);
  await page.keyboard.press('Control+C');
  await exitStatus(page);
  await closePage(page);
});

test('after a first visit the page works offline', async () => {
  const page = await open();
  await waitForState(page, 'answer');
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await page.context().setOffline(true);
  await page.reload();
  const screen = await answer(page, workedExample.out, workedAnswers);
  await waitForText(page, (text) => text === screen, 'the dialog offline');
  await page.keyboard.press('x');
  await exitStatus(page);
  await page.waitForSelector('body[data-pictures="drawn"][data-tables="shown"]');
  assert.strictEqual(await page.locator('#results iframe').count(), 1, 'ulp-plot too came from the cache');
  const manifest = await page.evaluate(() => fetch('manifest.webmanifest').then((response) => response.json()));
  assert.strictEqual(manifest.short_name, 'ulp');
  await screenshot(page, '6-offline-desktop');
  await closePage(page);
});
