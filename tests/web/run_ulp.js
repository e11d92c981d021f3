// Runs the page's program module under Node.js as a process: standard input
// and output are this process's, the results files are written to
// ULP_WEB_FILES_DIR (when set), and the exit status is the run's.
//   node run_ulp.js <build-web>/ulp.js
'use strict';
const fs = require('fs');
const path = require('path');

const modulePath = path.resolve(process.argv[2]);
const createUlp = require(modulePath);
const lineTable = modulePath.replace(/\.js$/, '.lines.json');
createUlp({
  wasmBinary: fs.readFileSync(modulePath.replace(/\.js$/, '.wasm')),
  ulpLineTable: fs.existsSync(lineTable) ? JSON.parse(fs.readFileSync(lineTable, 'utf8')) : undefined,
  locateFile: (name) => path.join(path.dirname(modulePath), name),
}).then((module) => module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true }))
  .then((status) => process.exit(status));
