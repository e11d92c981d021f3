// Rows per second of a kind-8 table of 1,000,000 rows (1 to 1,000,000 by
// 1): the page in headless chromium beside the native program, in the same
// run. A measurement, not a test: it prints its figures and fails only when
// a run fails.
//   node bench/web/rows_per_second.js   (after make web and make build)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { serve } = require('../../tests/web/static_server');
const { launch, waitForText } = require('../../tests/web/browser');

const sourceDir = path.resolve(__dirname, '../..');
const rows = 1000000;
const range = '1 ' + rows + ' 1';

async function inTheBrowser() {
  const server = await serve(path.join(sourceDir, 'build-web/site'));
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    await page.goto(server.url);
    for (const answer of ['8', 'bench']) {
      await waitForText(page, (text) => /: $|:$/.test(text), 'a prompt');
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
    }
    await waitForText(page, (text) => text.endsWith('xStep:'), 'the range prompt');
    await page.keyboard.type(range);
    const start = Date.now();
    await page.keyboard.press('Enter');
    await waitForText(page, (text) => text.endsWith('Another Range? (Y,y / char):'), 'the end of the table',
                      15 * 60 * 1000);
    return (Date.now() - start) / 1000;
  } finally {
    await chromium.close();
    await server.close();
  }
}

function natively() {
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'ulp-bench-'));
  const start = process.hrtime.bigint();
  const run = spawnSync(path.join(sourceDir, 'build/ulp'), { cwd: directory, input: '8\nbench\n' + range + '\n0 0 0\n' });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(directory, { recursive: true, force: true });
  if (run.status !== 0) throw new Error('the native program ended with ' + run.status);
  return seconds;
}

const line = (what, seconds) =>
  console.log(what.padEnd(26) + Math.round(rows / seconds).toLocaleString('en-US').padStart(12) + ' rows/s' +
              ('(' + seconds.toFixed(2) + ' s)').padStart(12));

(async () => {
  console.log('kind 8, ' + rows.toLocaleString('en-US') + ' rows');
  line('page, headless chromium', await inTheBrowser());
  line('native (build/ulp)', natively());
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
