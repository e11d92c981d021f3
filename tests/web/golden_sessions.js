// The golden dialog sessions, read from the one table the Linux and Windows
// tests share (tests/support/golden_sessions.h), with the golden files.
'use strict';
const fs = require('fs');
const path = require('path');

const sourceDir = path.resolve(__dirname, '../..');

function unescape(literal) {
  return literal.replace(/\\(n|t|\\|")/g, (_, c) => ({ n: '\n', t: '\t', '\\': '\\', '"': '"' })[c]);
}

function goldenSessions() {
  const table = fs.readFileSync(path.join(sourceDir, 'tests/support/golden_sessions.h'), 'latin1');
  const sessions = [];
  for (const entry of table.matchAll(/\{"(\w+)",\s*((?:"(?:[^"\\]|\\.)*"\s*)+),\s*"([^"]+)"\}/g)) {
    const input = Array.from(entry[2].matchAll(/"((?:[^"\\]|\\.)*)"/g), (m) => unescape(m[1])).join('');
    sessions.push({
      name: entry[1],
      input,
      resultsFile: entry[3],
      out: fs.readFileSync(path.join(sourceDir, 'tests/golden', entry[1] + '.out'), 'latin1'),
      rez: fs.readFileSync(path.join(sourceDir, 'tests/golden', entry[1] + '.rez')),
    });
  }
  return sessions;
}

module.exports = { goldenSessions, sourceDir };
