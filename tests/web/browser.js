// Debian's chromium, headless, driven by playwright-core (which never
// fetches a browser of its own; each launch has a fresh profile), and the
// page as a test sees it: its terminal's text, its state, its long tasks,
// axe-core's verdict, screenshots.
'use strict';
const fs = require('fs');
const path = require('path');
const webPackages = { paths: [path.join(__dirname, '../../web')] };
// playwright-core and axe-core are installed with the page's packages (web/package-lock.json).
const { chromium } = require(require.resolve('playwright-core', webPackages));
const { AxeBuilder } = require(require.resolve('@axe-core/playwright', webPackages));

const { before, after } = require('node:test');
const assert = require('assert');
const { serve } = require('./static_server');

const desktop = { width: 1280, height: 800 };
const phone = { width: 390, height: 844 };

async function launch() {
  const browser = await chromium.launch({
    executablePath: process.env.ULP_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  return { browser, close: () => browser.close() };
}

// The site served and chromium launched before the tests of a file, both
// stopped after them: {server, chromium} once the tests run. The site is
// ULP_WEB_SITE's, or build-web/site/.
function servedSite() {
  const site = {};
  before(async () => {
    site.server = await serve(process.env.ULP_WEB_SITE || path.join(__dirname, '../../build-web/site'));
    site.chromium = await launch();
  });
  after(async () => {
    await site.chromium.close();
    await site.server.close();
  });
  return site;
}

// Closes a page's context, once it is sure that the page logged no error.
async function closePage(page) {
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
}

// Every task of the page's main thread over 50 ms, from the first script on:
// window.ulpLongTasks, durations in ms.
function watchLongTasks() {
  window.ulpLongTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.ulpLongTasks.push(entry.duration);
  }).observe({ type: 'longtask', buffered: true });
}

// A fresh page of `url` in a context of its own, `size` the window's; every
// message of the browser's console at the error level, and every uncaught
// error, is kept in page.errors. `before` (a function, or none) runs in the
// page before its own scripts.
async function openPage(browser, url, { size = desktop, before, context: options = {} } = {}) {
  const context = await browser.newContext(Object.assign({ viewport: size, acceptDownloads: true }, options));
  const page = await context.newPage();
  page.errors = [];
  // (The frame of a picture runs no script: the scripts the tests and axe-core
  // put in every frame are refused there.)
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().startsWith("Blocked script execution in 'about:srcdoc'")) {
      page.errors.push(message.text());
    }
  });
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.addInitScript(watchLongTasks);
  if (before) await page.addInitScript(before);
  await page.goto(url);
  await page.waitForSelector('.xterm-rows');
  return page;
}

// The terminal's whole text (scrollback included): one string per line,
// wrapped rows joined, trailing blanks and empty last lines left out.
async function terminalText(page) {
  return page.evaluate(() => new Promise((resolve) => {
    terminal.write('', () => {
      const buffer = terminal.buffer.active;
      const lines = [];
      for (let i = 0; i < buffer.length; ++i) {
        const line = buffer.getLine(i);
        const text = line.translateToString(true).replace(/ +$/, '');
        if (line.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
        else lines.push(text);
      }
      while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
      resolve(lines.join('\n'));
    });
  }));
}

// Waits until `test(text)` holds for the terminal's text; returns the text.
async function waitForText(page, test, what, timeout = 20000) {
  const until = Date.now() + timeout;
  for (;;) {
    const text = await terminalText(page);
    if (test(text)) return text;
    if (Date.now() > until) throw new Error('terminal never showed ' + what + '; it shows:\n' + text);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The run's end: the words of the page's state.
async function exitStatus(page, timeout = 20000) {
  await page.waitForSelector('body[data-state="ended"]', { timeout });
  return page.textContent('#status-text');
}

async function waitForState(page, state, timeout = 20000) {
  await page.waitForSelector('body[data-state="' + state + '"]', { timeout });
}

// The serious and critical violations axe-core finds now, as readable lines.
async function accessibilityFaults(page) {
  const { violations } = await new AxeBuilder({ page }).analyze();
  return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => v.id + ': ' + v.help + ' (' + v.nodes.map((node) => node.target.join(' ')).join(', ') + ')');
}

// Whether the page scrolls sideways.
function scrollsSideways(page) {
  return page.evaluate(() => document.documentElement.scrollWidth > document.documentElement.clientWidth);
}

// A screenshot of the whole page into ULP_WEB_SCREENSHOTS (the build's
// screenshots/ directory), to be looked at. The frames of the pictures draw
// apart from the page, and only once seen: each is brought into view first.
async function screenshot(page, name) {
  const directory = process.env.ULP_WEB_SCREENSHOTS || path.join(__dirname, '../../build-web/screenshots');
  fs.mkdirSync(directory, { recursive: true });
  for (const picture of await page.$$('.picture')) await picture.scrollIntoViewIfNeeded();
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.screenshot({ path: path.join(directory, name + '.png'), fullPage: true });
}

function longTasks(page) { return page.evaluate(() => window.ulpLongTasks.slice()); }

// The page's own work on its main thread while `work` runs, from the
// browser's trace: the processor time of the tasks of the main thread of the
// page's renderer, {longest, total} in ms. The page's renderer is the busiest
// of those that run workers (the frames of the pictures draw in renderers of
// their own, and a closed page's may linger). Beside wall-clock figures (the
// long-task observer's) it tells the page's own work from its waits for a
// processor on a busy machine.
async function mainThreadWork(browser, page, work) {
  await browser.startTracing(page, { categories: ['toplevel'] });
  let trace;
  try {
    await work();
  } finally {
    trace = JSON.parse((await browser.stopTracing()).toString());
  }
  const events = trace.traceEvents || trace;
  const threads = events.filter((e) => e.ph === 'M' && e.name === 'thread_name');
  const withWorkers = new Set(threads.filter((e) => e.args.name === 'DedicatedWorker thread').map((e) => e.pid));
  const mainThreads = new Map(threads.filter((e) => e.args.name === 'CrRendererMain' && withWorkers.has(e.pid))
    .map((e) => [e.pid + ':' + e.tid, { longest: 0, total: 0 }]));
  for (const e of events) {
    const times = e.name === 'ThreadControllerImpl::RunTask' && e.ph === 'X' && e.tdur && mainThreads.get(e.pid + ':' + e.tid);
    if (!times) continue;
    times.longest = Math.max(times.longest, e.tdur / 1000);
    times.total += e.tdur / 1000;
  }
  return Array.from(mainThreads.values()).reduce((busiest, times) => (times.total > busiest.total ? times : busiest),
                                                 { longest: 0, total: 0 });
}

module.exports = {
  desktop, phone, launch, servedSite, openPage, closePage, terminalText, waitForText, exitStatus, waitForState, accessibilityFaults,
  scrollsSideways, screenshot, longTasks, mainThreadWork,
};
