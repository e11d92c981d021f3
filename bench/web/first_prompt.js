// The time from opening the page to its first prompt over a slow link: 10
// Mbit/s, 40 ms each way, the browser's own network emulation, no cache (a
// first visit); the site served compressed, as most static hosts serve it,
// and then as it is. A measurement, not a test: it prints its figures (each
// run, the median) and fails only when the page does.
//   node bench/web/first_prompt.js   (after make web)
'use strict';
const path = require('path');
const { serve } = require('../../tests/web/static_server');
const { launch } = require('../../tests/web/browser');

const sourceDir = path.resolve(__dirname, '../..');
const link = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
const runs = 5;

async function firstPrompt(browser, url) {  // seconds
  const context = await browser.newContext();
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', link);
  const start = Date.now();
  await page.goto(url, { waitUntil: 'commit' });
  const messages = [];
  page.on('console', (message) => messages.push(message.text()));
  page.on('pageerror', (error) => messages.push(String(error)));
  await page.waitForFunction(() => typeof terminal !== 'undefined' && terminal.buffer &&
    terminal.buffer.active.getLine(0).translateToString(true).startsWith(' Input real kind (4;8;16):'),
  null, { polling: 10, timeout: 30000 }).catch(async (error) => {
    const state = await page.textContent('#status-text').catch(() => '(no page)');
    throw new Error('no first prompt; the page says "' + state + '"; its console: ' + JSON.stringify(messages), { cause: error });
  });
  const seconds = (Date.now() - start) / 1000;
  await context.close();
  return seconds;
}

async function measure(browser, compress) {
  const server = await serve(path.join(sourceDir, 'build-web/site'), { compress });
  try {
    const times = [];
    for (let run = 0; run < runs; ++run) times.push(await firstPrompt(browser, server.url));
    times.sort((a, b) => a - b);
    console.log((compress ? '  served compressed: ' : '  served as it is:   ') + 'median ' +
                times[Math.floor(runs / 2)].toFixed(2) + ' s (' + times.map((t) => t.toFixed(2)).join(', ') + ')');
  } finally {
    await server.close();
  }
}

(async () => {
  const chromium = await launch();
  try {
    console.log('the first prompt over 10 Mbit/s with 40 ms latency, no cache (' + runs + ' runs)');
    await measure(chromium.browser, true);
    await measure(chromium.browser, false);
  } finally {
    await chromium.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
