// Debian's chromium, headless, driven by playwright-core (which never
// fetches a browser of its own; each launch has a fresh profile), and the page's terminal as a test sees it.
'use strict';
const path = require('path');
// playwright-core is installed with the page's packages (web/package-lock.json).
const { chromium } = require(require.resolve('playwright-core', { paths: [path.join(__dirname, '../../web')] }));

async function launch() {
  const browser = await chromium.launch({
    executablePath: process.env.ULP_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  return { browser, close: () => browser.close() };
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

async function exitStatus(page, timeout = 20000) {
  await page.waitForSelector('body[data-state="ended"]', { timeout });
  return page.textContent('#status-text');
}

module.exports = { launch, terminalText, waitForText, exitStatus };
