// The program's module under Node.js, run as a process (run_ulp.js): the
// results file on a full in-memory file system, and the ends of a run with
// the same first lines and exit statuses as on Linux.
//   node --test tests/web/program_test.js   (ULP_WEB_MODULE: <build-web>/site/ulp.js)
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { test } = require('node:test');
const { rangeReadRow, sourceDir } = require('./golden_sessions');

const program = process.env.ULP_WEB_MODULE || path.join(sourceDir, 'build-web/site/ulp.js');

function run(input, environment = {}) {
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'ulp-web-'));
  const result = spawnSync(process.execPath, [path.join(__dirname, 'run_ulp.js'), program], {
    input, env: { ...process.env, ULP_WEB_FILES_DIR: directory, ...environment }, encoding: 'latin1',
  });
  const file = (name) => fs.readFileSync(path.join(directory, name), 'latin1');
  return { status: result.status, out: result.stdout, err: result.stderr, file };
}

test('a write past the file system\'s cap fails as on a full disk, the file cut back to whole records', () => {
  const run1 = run('8\nbig\n1 1000 1\n', { ULP_WEB_FILE_SPACE: '4000' });
  assert.strictEqual(run1.status, 38);
  assert.ok(run1.err.startsWith('velmar: No space left on device\r\n' +
                                'velmar: severe (38): error during write, unit 1, file /big-8.rez\r\r\n'), run1.err);
  assert.match(run1.err, /\r\nulp\.wasm {11}[0-9A-F]{8}  PRINT_ULP8 {8} +\d+  Print_Ulp-3\.cpp\r\n/);
  const file = run1.file('big-8.rez');
  assert.ok(file.length <= 4000 && file.length > 3000, String(file.length));
  assert.ok(file.endsWith('\r\n') || file.endsWith('x2 >x'), JSON.stringify(file.slice(-40)));
  // Every record but the last of a row is whole.
  assert.ok(!/[^\n]$/.test(file) || /x[12] [<=>]x$/.test(file));
});

test('the ends of a run: their first lines and exit statuses', () => {
  const cases = [
    ['4\nt\n1 2 x\n', 59, 'velmar: severe (59): list-directed I/O syntax error, unit -4, file CONIN$\r\r\n'],
    ['4\nt\n1 2\n', 24, 'velmar: severe (24): end-of-file during read, unit -4, file CONIN$\r\r\n'],
    ['4\nt\n1e999 2 1\n', 64, 'velmar: severe (64): input conversion error, unit -4, file CONIN$\r\r\n'],
    ['4\nt\n0 0 0\n', 0, ''],
  ];
  for (const [input, status, firstLine] of cases) {
    const result = run(input);
    assert.strictEqual(result.status, status, input);
    assert.ok(result.err.startsWith(firstLine), result.err);
    if (status === 0) continue;
    assert.match(result.err, /\r\nImage {14}PC {8}Routine {12}Line {8}Source {13}\r\n/);
    // The program's own routine, with the line of its read statement.
    assert.match(result.err, rangeReadRow('\\r\\n'));
  }
});
