// The dialog in the page end to end, in Debian's chromium: the site served
// on 127.0.0.1, the answers typed into the terminal as a student types them
// (or pasted, or typed ahead during a table), the terminal's text and the
// downloads compared with the golden files.
//   node --test tests/web/e2e_test.js   (ULP_WEB_SITE: the site's directory)
'use strict';
const assert = require('assert');
const fs = require('fs');
const { test } = require('node:test');
const { servedSite, openPage, closePage, terminalText, waitForText, exitStatus, waitForState } = require('./browser');
const { goldenSessions, rangeReadRow } = require('./golden_sessions');
const { prompts, withEchoes, upToPrompt, answer } = require('./dialog');

const site = servedSite();

const open = () => openPage(site.chromium.browser, site.server.url);

async function download(page, name) {
  const link = page.locator('#results a[download]', { hasText: name });
  assert.strictEqual(await link.getAttribute('download'), name);
  const [file] = await Promise.all([page.waitForEvent('download'), link.click()]);
  assert.strictEqual(file.suggestedFilename(), name);
  return fs.readFileSync(await file.path());
}

for (const session of goldenSessions()) {
  test('golden session ' + session.name + ': terminal text and results file', async () => {
    const page = await open();
    const answers = session.input.replace(/\n$/, '').split('\n');
    const screen = await answer(page, session.out, answers);
    await waitForText(page, (text) => text === screen, 'the golden console text');
    // A run that declines another range waits for one key.
    if (session.out.endsWith('Apasa orice tasta\r\n')) await page.keyboard.press('x');
    assert.strictEqual(await exitStatus(page), 'finished: exit status 0');
    assert.strictEqual(await terminalText(page), screen);
    assert.ok((await download(page, session.resultsFile)).equals(session.rez), 'downloaded file equals the golden file');
    await closePage(page);
  });
}

const workedExample = goldenSessions().find((s) => s.name === 'worked_example');

test('a syntax error gives its 59 report and exit status 59', async () => {
  const page = await open();
  await answer(page, upToPrompt(workedExample.out, prompts[2]), ['4', 't', '1 2 x']);
  assert.strictEqual(await exitStatus(page), 'finished: exit status 59');
  const text = await terminalText(page);
  assert.match(text, /xStep: 1 2 x\nvelmar: severe \(59\): list-directed I\/O syntax error, unit -4, file CONIN\$\n/);
  assert.match(text, /\nImage {14}PC {8}Routine {12}Line {8}Source\n/);
  assert.match(text, rangeReadRow('\\n'));
  await closePage(page);
});

test('Ctrl-C at a prompt gives the 200 report and exit status 0', async () => {
  const page = await open();
  await waitForText(page, (text) => text === prompts[0].trimEnd(), 'the first prompt');
  await page.keyboard.type('4');
  await page.keyboard.press('Control+C');
  assert.strictEqual(await exitStatus(page), 'finished: exit status 0');
  const text = await terminalText(page);
  assert.ok(text.startsWith(prompts[0] + '4^Cvelmar: error (200): program aborting due to control-C event\n' +
                            'Image '), text);
  await closePage(page);
});

test('the key wait ends on one key, said in words, and the run again button starts afresh', async () => {
  const page = await open();
  await waitForState(page, 'answer');
  assert.strictEqual(await page.textContent('#status-text'), 'waiting for your answer');
  await answer(page, workedExample.out, ['4', 't', '1 2 0.5', 'n']);
  await waitForText(page, (text) => text.endsWith('Apasa orice tasta'), 'the key wait');
  await waitForState(page, 'key');
  assert.strictEqual(await page.textContent('#status-text'), 'waiting for a key');
  await page.keyboard.press('Shift');
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.strictEqual(await page.textContent('#status-text'), 'waiting for a key', 'a modifier alone is no key');
  await page.keyboard.press('ArrowUp');
  assert.strictEqual(await exitStatus(page), 'finished: exit status 0');
  assert.ok((await terminalText(page)).endsWith('Apasa orice tasta'), 'the key is not echoed');

  await page.click('#again');
  await waitForText(page, (text) => text === prompts[0].trimEnd(), 'the first prompt again');
  assert.strictEqual(await page.locator('#results a[download]').count(), 0);
  await closePage(page);
});

test('the picture shows one series per range', async () => {
  const page = await open();
  const session = goldenSessions().find((s) => s.name === 'kind8_edges');
  await answer(page, session.out, session.input.replace(/\n$/, '').split('\n'));
  await page.keyboard.press('x');
  await exitStatus(page);
  await page.waitForSelector('body[data-pictures="drawn"]');
  const svg = await page.evaluate(() => fetch(document.querySelector('#results figcaption a').href).then((r) => r.text()));
  const series = new Set(Array.from(svg.matchAll(/class="pt (s\d+) /g), (m) => m[1]));
  assert.strictEqual(series.size, 4, 'four ranges, four series');
  await closePage(page);
});

// A paste at the first prompt, a line edited with Backspace before it: each
// pasted line is echoed when the program reads it, after its own prompt.
test('a pasted dialog reads as the typed one, and gives the same file', async () => {
  const page = await open();
  await waitForText(page, (text) => text === prompts[0].trimEnd(), 'the first prompt');
  await page.keyboard.type('5');
  await page.keyboard.press('Backspace');
  await page.evaluate(() => terminal.paste('4\nt\n1 2 0.5\nn\n'));
  const screen = withEchoes(workedExample.out, ['4', 't', '1 2 0.5', 'n']).screen;
  await waitForText(page, (text) => text === screen, 'the dialog as typed');
  await page.keyboard.press('x');
  assert.strictEqual(await exitStatus(page), 'finished: exit status 0');
  assert.ok((await download(page, 't-4.rez')).equals(workedExample.rez));
  await closePage(page);
});

// Typed during a long table: the status line is taken back before the
// typed text shows, and the answer is echoed after the prompt that reads it.
// The line comes once a table has run for a second: this one runs for
// several (about 190 MB of results, well below the page's cap).
test('answers typed during a table read as the typed dialog', async () => {
  const page = await open();
  const out = upToPrompt(workedExample.out, prompts[2]);
  await answer(page, out, ['8', 'long', '1 3000000 1']);
  await waitForText(page, (text) => / of 3000000 rows \(\d+%\)/.test(text), 'the status line', 60000);
  await page.keyboard.type('n');
  const typed = await terminalText(page);
  assert.ok(!/rows/.test(typed) && typed.endsWith('\nn'), 'the status line gave way to the typed text:\n' + typed);
  await page.keyboard.press('Enter');
  await page.keyboard.type('q');  // typed ahead of the key wait: it ends the wait at once
  assert.strictEqual(await exitStatus(page, 60000), 'finished: exit status 0');
  const text = await terminalText(page);
  const dialog = workedExample.out.replace('t-4.rez', 'long-8.rez');
  assert.strictEqual(text, withEchoes(dialog, ['8', 'long', '1 3000000 1', 'n']).screen);
  await closePage(page);
});
