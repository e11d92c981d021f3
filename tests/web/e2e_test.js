// The page end to end in Debian's chromium: the site served on 127.0.0.1,
// the answers typed into the terminal as a student types them.
//   node --test tests/web/e2e_test.js   (ULP_WEB_SITE: the site's directory)
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { test, before, after } = require('node:test');
const { serve } = require('./static_server');
const { launch, terminalText, waitForText, exitStatus } = require('./browser');
const { goldenSessions, rangeReadRow, sourceDir } = require('./golden_sessions');

const site = process.env.ULP_WEB_SITE || path.join(sourceDir, 'build-web/site');
const prompts = [' Input real kind (4;8;16): ', 'Input file name (NO extension): ',
                 ' Input xStart, xEnd (0=stop), xStep: ', ' Another Range? (Y,y / char):'];

let server, chromium;
before(async () => {
  server = await serve(site);
  chromium = await launch();
});
after(async () => {
  await chromium.close();
  await server.close();
});

// A fresh page with the program started; every message of the browser's
// console at the error level, and every uncaught error, is kept in `errors`.
async function openPage() {
  const context = await chromium.browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  page.errors = [];
  page.on('console', (message) => { if (message.type() === 'error') page.errors.push(message.text()); });
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.goto(server.url);
  await page.waitForSelector('.xterm-rows');
  return page;
}

// The terminal's text for console output `out` with each answer echoed
// after the prompt that asked for it, and the points where they go.
function withEchoes(out, answers) {
  let text = '';
  let at = 0;
  const readsAt = [];
  for (const answer of answers) {
    let next = -1, length = 0;
    for (const prompt of prompts) {
      const found = out.indexOf(prompt, at);
      if (found >= 0 && (next < 0 || found < next)) [next, length] = [found, prompt.length];
    }
    if (next < 0) break;
    text += out.substring(at, next + length);
    readsAt.push(screenText(text));
    text += answer + '\r\n';
    at = next + length;
  }
  return { screen: screenText(text + out.substring(at)), readsAt };
}

function screenText(stream) {
  const lines = stream.split('\r\n').map((line) => line.replace(/ +$/, ''));
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines.join('\n');
}

async function typeLine(page, line) {
  if (line.length > 0) await page.keyboard.type(line);
  await page.keyboard.press('Enter');
}

// Types each answer once its prompt is on the screen.
async function answer(page, out, answers) {
  const expected = withEchoes(out, answers);
  for (let i = 0; i < expected.readsAt.length; ++i) {
    await waitForText(page, (text) => text === expected.readsAt[i], 'prompt ' + (i + 1));
    await typeLine(page, answers[i]);
  }
  return expected.screen;
}

for (const session of goldenSessions()) {
  test('golden session ' + session.name + ': terminal text and results file', async () => {
    const page = await openPage();
    const answers = session.input.replace(/\n$/, '').split('\n');
    const screen = await answer(page, session.out, answers);
    await waitForText(page, (text) => text === screen, 'the golden console text');
    // A run that declines another range waits for one key.
    if (session.out.endsWith('Apasa orice tasta\r\n')) await page.keyboard.press('x');
    assert.strictEqual(await exitStatus(page), 'exit status 0');
    assert.strictEqual(await terminalText(page), screen);

    const link = page.locator('#results a', { hasText: session.resultsFile });
    assert.strictEqual(await link.getAttribute('download'), session.resultsFile);
    const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
    assert.strictEqual(download.suggestedFilename(), session.resultsFile);
    assert.ok(fs.readFileSync(await download.path()).equals(session.rez), 'downloaded file equals the golden file');
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });
}

const workedExample = goldenSessions().find((s) => s.name === 'worked_example');

test('a syntax error gives its 59 report and exit status 59', async () => {
  const page = await openPage();
  const out = workedExample.out;
  await answer(page, out.substring(0, out.indexOf(prompts[2]) + prompts[2].length), ['4', 't', '1 2 x']);
  assert.strictEqual(await exitStatus(page), 'exit status 59');
  const text = await terminalText(page);
  assert.match(text, /xStep: 1 2 x\nvelmar: severe \(59\): list-directed I\/O syntax error, unit -4, file CONIN\$\n/);
  assert.match(text, /\nImage {14}PC {8}Routine {12}Line {8}Source\n/);
  assert.match(text, rangeReadRow('\\n'));
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});

test('Ctrl-C at a prompt gives the 200 report and exit status 0', async () => {
  const page = await openPage();
  await waitForText(page, (text) => text === prompts[0].trimEnd(), 'the first prompt');
  await page.keyboard.type('4');
  await page.keyboard.press('Control+C');
  assert.strictEqual(await exitStatus(page), 'exit status 0');
  const text = await terminalText(page);
  assert.ok(text.startsWith(prompts[0] + '4^Cvelmar: error (200): program aborting due to control-C event\n' +
                            'Image '), text);
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});

test('the key wait ends on one key, and the run again button starts afresh', async () => {
  const page = await openPage();
  await answer(page, workedExample.out, ['4', 't', '1 2 0.5', 'n']);
  await waitForText(page, (text) => text.endsWith('Apasa orice tasta'), 'the key wait');
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.strictEqual(await page.textContent('#status-text'), 'running');
  await page.keyboard.press('Shift');
  assert.strictEqual(await page.textContent('#status-text'), 'running', 'a modifier alone is no key');
  await page.keyboard.press('q');
  assert.strictEqual(await exitStatus(page), 'exit status 0');
  assert.ok((await terminalText(page)).endsWith('Apasa orice tasta'), 'the key is not echoed');

  await page.click('#again');
  await waitForText(page, (text) => text === prompts[0].trimEnd(), 'the first prompt again');
  assert.strictEqual(await page.locator('#results a').count(), 0);
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});

test('the picture shows one series per range', async () => {
  const page = await openPage();
  const session = goldenSessions().find((s) => s.name === 'kind8_edges');
  const answers = session.input.replace(/\n$/, '').split('\n');
  await answer(page, session.out, answers);
  await page.keyboard.press('x');
  await exitStatus(page);
  await page.waitForSelector('body[data-pictures="drawn"]');
  const svg = await page.evaluate(() => fetch(document.querySelector('#results img').src).then((r) => r.text()));
  const series = new Set(Array.from(svg.matchAll(/class="pt (s\d+) /g), (m) => m[1]));
  assert.strictEqual(series.size, 4, 'four ranges, four series');
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});

test('a long table shows its progress, and Ctrl-C during it ends the run at the next record', async () => {
  const page = await openPage();
  await answer(page, workedExample.out.substring(0, workedExample.out.indexOf(prompts[2]) + prompts[2].length),
               ['8', 'long', '1 1000000 1']);
  await waitForText(page, (text) => / of 1000000 rows \(\d+%\), \d+ rows\/s, /.test(text), 'the status line', 60000);
  await page.keyboard.press('Control+C');
  assert.strictEqual(await exitStatus(page), 'exit status 0');
  const text = await terminalText(page);
  assert.match(text, /xStep: 1 1000000 1\nvelmar: error \(200\): program aborting due to control-C event\n/);
  assert.ok(!/rows\/s/.test(text), 'the status line is taken back');
  const link = page.locator('#results a', { hasText: 'long-8.rez' });
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const file = fs.readFileSync(await download.path(), 'latin1');
  assert.ok(file.startsWith(' Format: x =s*2^E*Semnificand\r\n'));
  assert.ok(file.length > 10000 && file.length < 200 * 1000000, String(file.length));
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});

test('a paste is taken as typed lines, Backspace edits the line', async () => {
  const page = await openPage();
  await waitForText(page, (text) => text === prompts[0].trimEnd(), 'the first prompt');
  await page.keyboard.type('5');
  await page.keyboard.press('Backspace');
  await page.evaluate(() => terminal.paste('4\nt\n1 2 0.5\nn\n'));
  await waitForText(page, (text) => text.endsWith('Apasa orice tasta'), 'the key wait');
  await page.keyboard.press('x');
  assert.strictEqual(await exitStatus(page), 'exit status 0');
  const link = page.locator('#results a', { hasText: 't-4.rez' });
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  assert.ok(fs.readFileSync(await download.path()).equals(workedExample.rez));
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});
