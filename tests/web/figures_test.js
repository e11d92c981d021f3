// The figures the page is held to, measured in Debian's chromium: no task of
// the page's main thread over 100 ms during a 1,000,000-row table and one
// of over 3,000,000 rows (capped), their table views and pictures; Ctrl-C
// stops a table within 300 ms; a 1,000,000-character line echoes within
// 1 s; a capped table is announced at once, and the browser's memory grows
// by at most twice the cap. Each figure is printed.
//   node --test tests/web/figures_test.js   (ULP_WEB_SITE: the site's directory)
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const { test } = require('node:test');
const {
  servedSite, openPage, closePage, terminalText, waitForText, exitStatus, waitForState, longTasks,
  mainThreadWork,
} = require('./browser');
const { goldenSessions } = require('./golden_sessions');
const { prompts, upToPrompt, answer, typeLine } = require('./dialog');

const rangePrompt = upToPrompt(goldenSessions().find((s) => s.name === 'worked_example').out, prompts[2]);
const longestTask = 100;  // ms
const fileSpace = 256 * 1024 * 1024;

const site = servedSite();

// When Ctrl+C went down, and when the run was over, in the page's clock.
function watchTheEnd() {
  window.ulpTimes = {};
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey && event.code === 'KeyC') window.ulpTimes.interrupt = performance.now();
  }, true);
  new MutationObserver(() => {
    if (document.body.dataset.state === 'ended' && !window.ulpTimes.ended) window.ulpTimes.ended = performance.now();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
}

const open = () => openPage(site.chromium.browser, site.server.url, { before: watchTheEnd });

// The browser's memory: the proportional set sizes of this test's chromium
// processes together, in bytes; the tracing service's process, which holds
// the trace that the test itself records, is not the page's and is left out.
const tracer = (pid) => fs.readFileSync('/proc/' + pid + '/cmdline', 'latin1').includes('TracingService');

function browserMemory() {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync('/proc/' + pid + '/stat', 'latin1');
      parents.set(Number(pid), Number(stat.substring(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (error) { /* gone meanwhile */ }
  }
  const ours = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!ours.has(pid) && ours.has(parent)) grew = ours.add(pid);
    }
  }
  ours.delete(process.pid);
  let bytes = 0;
  for (const pid of ours) {
    try {
      if (tracer(pid)) continue;
      const rollup = fs.readFileSync('/proc/' + pid + '/smaps_rollup', 'latin1');
      bytes += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]) * 1024;
    } catch (error) { /* gone meanwhile */ }
  }
  return bytes;
}

// The table view of a results file scrolled to its middle and its end; the
// numbers of the rows shown there.
async function scrollTheTable(page) {
  const shown = [];
  for (const share of [0.5, 1]) {
    await page.$eval('.rows', (rows, share) => { rows.scrollTop = (rows.scrollHeight - rows.clientHeight) * share; },
                     share);
    await page.waitForFunction((share) => {
      const first = document.querySelector('.rows tbody tr');
      const count = Number(document.querySelector('.rows table').getAttribute('aria-rowcount')) - 1;
      return first && Math.abs(Number(first.cells[0].textContent) - count * share) < count * 0.01 + 50;
    }, share);
    shown.push(await page.$eval('.rows tbody tr:last-child', (row) => Number(row.cells[0].textContent)));
    // Only the rows in view are built.
    assert.ok(await page.$$eval('.rows tbody tr', (rows) => rows.length) <= 30);
  }
  return shown;
}

function report(what, figure) { console.log('# ' + what + ': ' + figure); }

// The long-task observer, like any clock on the wall, measures the page's
// work and its waits: where every processor of the machine is busy with other
// work, a task of the page waits for one, and the figure tells of the machine
// more than of the page. So a bound on wall-clock time is held when a
// processor is free, and the same bound on the page's processor time (from
// the browser's trace) always; both figures are printed.
const aProcessorIsFree = () => os.loadavg()[0] < os.cpus().length;
const load = () => (aProcessorIsFree() ? '' : ', the machine busy: load ' + os.loadavg()[0].toFixed(1));

function holdTheTaskBound(what, observed, work) {
  report(what + ', longest main-thread task', Math.round(Math.max(0, ...observed)) + ' ms (long-task observer' +
         load() + ')');
  report(what + ', longest main-thread task\'s processor time', Math.round(work.longest) + ' ms (trace)');
  assert.ok(work.longest <= longestTask, String(work.longest));
  if (aProcessorIsFree()) assert.ok(observed.every((duration) => duration <= longestTask), JSON.stringify(observed));
}

test('a 1,000,000-row table, its table view and its picture: no long task', async () => {
  const page = await open();
  await answer(page, rangePrompt, ['8', 'million', '1 1000000 1']);
  await page.evaluate(() => { window.ulpLongTasks = []; });
  const work = await mainThreadWork(site.chromium.browser, page, async () => {
    await waitForText(page, (text) => text.endsWith(prompts[3].trimEnd()), 'the end of the table', 120000);
    await typeLine(page, 'n');
    await waitForState(page, 'key');
    await page.keyboard.press('x');
    await exitStatus(page);
    await page.waitForSelector('body[data-pictures="drawn"][data-tables="shown"]', { timeout: 120000 });
    const [, last] = await scrollTheTable(page);
    assert.strictEqual(last, 1000000);
  });
  holdTheTaskBound('1,000,000 rows', await longTasks(page), work);
  await closePage(page);
});

test('Ctrl-C stops a table within 300 ms', async () => {
  const page = await open();
  await answer(page, rangePrompt, ['8', 'stopped', '1 3000000 1']);
  await waitForText(page, (text) => / of 3000000 rows/.test(text), 'the status line', 60000);
  await page.keyboard.press('Control+C');
  assert.strictEqual(await exitStatus(page), 'finished: exit status 0');
  const times = await page.evaluate(() => window.ulpTimes);
  const latency = times.ended - times.interrupt;
  report('Ctrl-C to the end of the run', Math.round(latency) + ' ms');
  assert.ok(latency <= 300, String(latency));
  assert.match(await terminalText(page), /xStep: 1 3000000 1\nvelmar: error \(200\): program aborting due to control-C event\n/);
  await closePage(page);
});

test('a 1,000,000-character line echoes within 1 s', async () => {
  const page = await open();
  await waitForState(page, 'answer');
  const line = '4 ' + 'x'.repeat(999998);
  let took;
  const work = await mainThreadWork(site.chromium.browser, page, async () => {
    took = await page.evaluate((line) => new Promise((resolve) => {
      const start = performance.now();
      terminal.paste(line + '\n');
      terminal.write('', () => resolve(performance.now() - start));
    }), line);
  });
  report('echo of a 1,000,000-character line', Math.round(took) + ' ms' + (load() ? ' (' + load().slice(2) + ')' : ''));
  report('echo of a 1,000,000-character line, processor time', Math.round(work.total) + ' ms (trace)');
  assert.ok(work.total <= 1000, String(work.total));
  if (aProcessorIsFree()) assert.ok(took <= 1000, String(took));
  const text = await waitForText(page, (text) => text.endsWith(prompts[1].trimEnd()), 'the next prompt');
  assert.ok(text.includes('x'.repeat(10000) + '\n' + prompts[1].trimEnd()), 'the line is echoed whole');
  await closePage(page);
});

// With the page's own cap: the table passes it at about 3.2 million rows.
test('a capped table: said at once, no long task, memory at most twice the cap', async () => {
  const page = await open();
  await waitForState(page, 'answer');
  await new Promise((resolve) => setTimeout(resolve, 500));
  const baseline = browserMemory();
  let peak = baseline;
  // Sampled while the trace is recorded, not while the browser hands it over.
  const sampler = setInterval(() => { peak = Math.max(peak, browserMemory()); }, 100);
  const stopSampling = () => clearInterval(sampler);
  let work;
  try {
    await answer(page, rangePrompt, ['4', 'capped', '1 4000000 1']);
    const started = Date.now();
    await page.evaluate(() => { window.ulpLongTasks = []; });
    work = await mainThreadWork(site.chromium.browser, page, async () => {
      await page.waitForSelector('#notice:not([hidden])', { timeout: 10000 });
      report('the cap said after', (Date.now() - started) + ' ms');
      assert.strictEqual(await page.getAttribute('body', 'data-state'), 'tabulating', 'said while the table runs');
      assert.match(await page.textContent('#notice'), /^This table has 4,000,000 rows: .* at most 256 MB /);
      assert.strictEqual(await exitStatus(page, 300000), 'finished: exit status 38');
      assert.match(await terminalText(page), /velmar: severe \(38\): error during write, unit 1, file \/capped-4\.rez/);
      await page.waitForSelector('body[data-pictures="drawn"][data-tables="shown"]', { timeout: 300000 });
      const [, last] = await scrollTheTable(page);
      report('rows of the capped table', last);
      assert.ok(last > 3000000, String(last));
      stopSampling();
    });
  } finally {
    stopSampling();
  }
  holdTheTaskBound('capped table', await longTasks(page), work);
  report('browser memory, peak over the idle page', Math.round((peak - baseline) / 1048576) + ' MB');
  assert.ok(peak - baseline <= 2 * fileSpace, String(peak - baseline));
  await closePage(page);
});
