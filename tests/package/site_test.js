// The site archive as a teacher publishes it: unpacked, served as static
// files, and the worked example run in chromium by typing at the page.
//   node --test tests/package/site_test.js   (ULP_SITE_ARCHIVE, ULP_VERSION)
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { test, before, after } = require('node:test');
const { serve } = require('../web/static_server');
const { launch, waitForText, exitStatus } = require('../web/browser');
const { goldenSessions } = require('../web/golden_sessions');

const archive = process.env.ULP_SITE_ARCHIVE;
const version = process.env.ULP_VERSION;
const folder = 'ulp-site-' + version;
let scratch, server, chromium;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ulp-site-'));
  childProcess.execFileSync('tar', ['-xzf', archive, '-C', scratch]);
  server = await serve(path.join(scratch, folder));
  chromium = await launch();
});
after(async () => {
  await chromium.close();
  await server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

test('the archive opens with PUBLISH.txt, in one folder named with the version', () => {
  const members = childProcess.execFileSync('tar', ['-tzf', archive], { encoding: 'utf8' }).trim().split('\n');
  assert.strictEqual(members[0], folder + '/PUBLISH.txt');
  assert.deepStrictEqual(members.filter((m) => !m.startsWith(folder + '/')), []);
  const publish = fs.readFileSync(path.join(scratch, folder, 'PUBLISH.txt'), 'utf8');
  for (const member of members.slice(1)) {
    assert.ok(publish.includes('  ' + path.basename(member) + ' '), path.basename(member) + ' is listed');
  }
  assert.match(publish, /ulp\.wasm +application\/wasm /);
});

test('the worked example runs in the served page, whose footer shows the version', async () => {
  const session = goldenSessions().find((s) => s.name === 'worked_example');
  const context = await chromium.browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(server.url);
  assert.strictEqual((await page.textContent('footer')).trim(), 'ulp ' + version);

  const prompts = ['Input real kind (4;8;16):', 'Input file name (NO extension):', 'Input xStart, xEnd (0=stop), xStep:',
                   'Another Range? (Y,y / char):'];
  const answers = session.input.trimEnd().split('\n');
  for (let i = 0; i < answers.length; ++i) {
    await waitForText(page, (text) => text.endsWith(prompts[i]), 'prompt ' + (i + 1));
    await page.keyboard.type(answers[i]);
    await page.keyboard.press('Enter');
  }
  await waitForText(page, (text) => text.endsWith('Apasa orice tasta'), 'the key wait');
  await page.keyboard.press('x');
  assert.strictEqual(await exitStatus(page), 'finished: exit status 0');

  const link = page.locator('a[download="' + session.resultsFile + '"]');
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  assert.ok(fs.readFileSync(await download.path()).equals(session.rez), 'the results file equals the golden file');
  assert.deepStrictEqual(errors, []);
  await context.close();
});
