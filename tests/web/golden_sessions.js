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

// The traceback row of the main program at its range read: MAIN_ULP with the
// line of that statement in its source, as the Linux and Windows tests find it.
function rangeReadRow(lineEnd) {
  const source = fs.readFileSync(path.join(sourceDir, 'tabulation/main-ULP-2.cpp'), 'latin1').split('\n');
  const line = source.findIndex((text) => text.includes('io::read_list(io::console_input_unit, {&range[0]')) + 1;
  if (line === 0) throw new Error('the range read is not in tabulation/main-ULP-2.cpp');
  const number = String(line).padStart(4);
  return new RegExp(lineEnd + 'ulp\\.wasm {11}[0-9A-F]{8}  MAIN_ULP {17}' + number + '  main-ULP-2\\.cpp' + lineEnd);
}

module.exports = { goldenSessions, rangeReadRow, sourceDir };
