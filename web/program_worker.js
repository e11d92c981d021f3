// The program in a worker of its own, so that the page never waits for it:
// the terminal stays on the page, a message away. The module's host object
// (platform/web/host.h) turns each of the program's calls into messages.
//
// From the page: start {columns, fileSpace}; line {text} (empty: the end of
// input), the answer to read; key, a key press pending (the
// answer to keyWait); event {name}, a console event by its name; columns
// {columns}, the terminal's new width.
// To the page: output {items: [['write', fd, bytes] | ['status', text]]},
// in order; read; keyWait; table {rows}; tableWillNotFit {rows, bytes,
// space}; ending {status}, as the run ends; exit {files}, once the results
// files are handed over (a Map of name to Blob: the worker makes the Blobs,
// so that the page never does).
//
// The worker keeps the blocks of the files that the writing has left behind
// (memory_files.cpp), as Blobs: the module's memory, which never shrinks,
// holds only the blocks being written, and a file handed over is a Blob made
// of Blobs, copied no more.
//
// The page's messages come in whenever the program waits (a read, the key
// wait) or lets the worker run for a moment during a long table, which it
// does about twenty times a second (asyncify suspends it meanwhile). This
// works on any static web server: a blocking wait on shared memory would
// need the server to send cross-origin isolation headers.
'use strict';
importScripts('ulp.js');

let columns = 0;
let fileSpace = 0;
const events = [];    // console events not yet taken, by name
let waiting = null;   // the program's wait for the page: resolved with what came
let line = null;      // what the program has not read yet of the line it reads
let keyPending = false;
let outgoing = [];    // output not yet sent, in order
let outgoingBytes = 0;
let ended = false;
const encoder = new TextEncoder();
const files = new Map();   // the files handed over: name -> their parts (Blobs, bytes)
let handing = null;       // the file being handed over: its name and parts
const kept = new Map();   // the kept blocks: file number -> (block number -> Blob)
const reader = new FileReaderSync();

function keptBlocks(file) {
  if (!kept.has(file)) kept.set(file, new Map());
  return kept.get(file);
}

function bytesOf(blob) { return new Uint8Array(reader.readAsArrayBuffer(blob)); }

function flush() {
  if (outgoing.length === 0) return;
  postMessage({ type: 'output', items: outgoing });
  outgoing = [];
  outgoingBytes = 0;
}

function send(message, transfer) {
  flush();
  postMessage(message, transfer || []);
}

function queue(item, size) {
  outgoing.push(item);
  outgoingBytes += size;
  if (outgoingBytes > 65536) flush();
}

function waitForPage(message) {
  return new Promise((resolve) => {
    waiting = resolve;
    send(message);
  });
}

function wake(what) {
  if (!waiting) return;
  const resolve = waiting;
  waiting = null;
  resolve(what);
}

// A moment for the page's messages: a message to the worker itself runs
// after those already waiting, without a timer's minimum delay.
const moment = new MessageChannel();
let momentOver = null;
moment.port1.onmessage = () => momentOver();

const host = {
  write(fd, bytes) { queue(['write', fd, bytes], bytes.length); },
  isTerminal(fd) { return fd >= 0 && fd <= 2; },
  async read(room) {
    fetchLineTable();
    if (events.length > 0) return null;
    if (line === null) {
      const got = await waitForPage({ type: 'read' });
      if (got.event) return null;
      if (got.line.length === 0) return got.line;  // the end of input
      line = got.line;
    }
    const part = line.subarray(0, room);
    line = line.length > room ? line.subarray(room) : null;
    return part;
  },
  keyPending() { return keyPending; },
  async waitForKey() {
    if (!keyPending && events.length === 0) await waitForPage({ type: 'keyWait' });
  },
  leaveKeyWait() {},
  takeEvent() { return events.length > 0 ? events.shift() : null; },
  refuseEvent(name) { console.error('console event refused: ' + name); },
  columns() { return columns; },
  statusLine(text) { queue(['status', text], text.length); },
  tableBegins(rows) { send({ type: 'table', rows }); },
  tableWillNotFit(rows, bytes, space) { send({ type: 'tableWillNotFit', rows, bytes, space }); },
  yield() {
    flush();
    return new Promise((resolve) => {
      momentOver = resolve;
      moment.port2.postMessage(0);
    });
  },
  fileSpace() { return fileSpace; },
  // A file is handed over as the run ends: what the program wrote before
  // (its report) goes to the page first. Its parts are copied (or taken, if
  // kept already) and made one Blob once the page knows that the run is
  // over: making Blobs takes the browser a while.
  fileBegin(path) {
    flush();
    handing = { name: path.substring(path.lastIndexOf('/') + 1), parts: [] };
  },
  filePart(bytes) { handing.parts.push(bytes.slice()); },
  fileKeptPart(file, block, size) {
    const kept = keptBlocks(file).get(block);
    handing.parts.push(size === kept.size ? kept : kept.slice(0, size));
  },
  fileEnd() {
    files.delete(handing.name);
    files.set(handing.name, handing.parts);
    handing = null;
  },
  keepBlock(file, block, bytes) { keptBlocks(file).set(block, new Blob([bytes])); },
  readKeptBlock(file, block, offset, count) { return bytesOf(keptBlocks(file).get(block).slice(offset, offset + count)); },
  giveBlockBack(file, block) {
    const bytes = bytesOf(keptBlocks(file).get(block));
    keptBlocks(file).delete(block);
    return bytes;
  },
  forgetBlocks(file, from) {
    for (const block of keptBlocks(file).keys()) if (block >= from) keptBlocks(file).delete(block);
  },
  runEnds(status) {
    ended = true;
    send({ type: 'ending', status });
  },
  exit(status) {
    if (!ended) this.runEnds(status);
    const blobs = new Map(Array.from(files, ([name, parts]) => [name, new Blob(parts, { type: 'text/plain' })]));
    send({ type: 'exit', files: blobs });
  },
};

// The faults of WebAssembly, as the platform layer numbers them.
function faultOf(error) {
  const text = String(error && error.message);
  if (error instanceof RangeError) return 1;  // the stack overflowed
  if (/divide by zero|integer overflow|float unrepresentable/.test(text)) return 3;
  if (/unreachable/.test(text)) return 4;
  return 0;
}

// The program is loaded at once, and runs when the page says start. The
// traceback's line table (without it, the program's rows say Unknown) is
// fetched once the first prompt is there: it is not needed before.
const loaded = createUlp({ ulpHost: host });
let lineTable = null;

function fetchLineTable() {
  lineTable = lineTable || Promise.all([loaded, fetch('ulp.lines.json').then((response) => response.json())])
    .then(([program, table]) => { program.ulpLineTable = table; }, () => {});
}

async function start() {
  const program = await loaded;
  const run = (call) => call().then((status) => host.exit(status), (error) => {
    // A trap of WebAssembly: the program reports it as a fault.
    if (!ended) run(() => program.ccall('ulp_web_fault', null, ['number'], [faultOf(error)], { async: true }));
  });
  run(() => program.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true }));
}

onmessage = ({ data }) => {
  switch (data.type) {
    case 'start':
      columns = data.columns;
      fileSpace = data.fileSpace;
      start();
      break;
    case 'columns':
      columns = data.columns;
      break;
    case 'line':
      wake({ line: encoder.encode(data.text) });
      break;
    case 'key':
      keyPending = true;
      wake({ key: true });
      break;
    case 'event':
      events.push(data.name);
      wake({ event: true });
      break;
  }
};
