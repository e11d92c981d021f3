// The work on a results file that may take seconds, in a worker of its own so
// that the page never waits: its index for the table view, and its picture
// (ulp-plot, loaded with the first picture). Files of any size are read a
// piece at a time, never whole.
//
// From the page: index {id, blob}; draw {id, name, blob}.
// To the page: indexed {id, rows, ranges, every, offsets, states} (the
// byte offset of every `every`-th row, and the reading state there as
// [rows, ranges, firstInRange, afterMarker] four numbers a point); drawn
// {id, svg (a Blob), page (the HTML document that shows it), width, height}
// or {id, error}.
'use strict';
importScripts('results_rows.js');

const rowsPerPoint = 256;       // an index point every that many rows
const pieceBytes = 4 << 20;     // the picture's file read 4 MiB at a time
const lineBufferBytes = 1 << 20; // the index's file read through a buffer of 1 MiB

// A reader of the blob's bytes into the buffers it is given ({value, done},
// as a stream's own). The blob's stream fills one buffer over and over; each
// piece read otherwise would be a new buffer, left for the garbage collector,
// and a worker that reads fast holds a hundred megabytes of them.
function byteReader(blob) {
  try {
    return blob.stream().getReader({ mode: 'byob' });
  } catch (error) {  // a browser whose blob streams are not byte streams
    let at = 0;
    return {
      async read(view) {
        const piece = new Uint8Array(await blob.slice(at, at + view.length).arrayBuffer());
        at += piece.length;
        view.set(piece);
        return { value: view.subarray(0, piece.length), done: piece.length === 0 };
      },
    };
  }
}

// Calls `onLine(bytes, start, end, offset)` for each line of the blob (its
// line end left out; the last line may have none), `offset` where the line
// begins in the file; the lines are read through one buffer.
async function eachLineOfBlob(blob, onLine) {
  const reader = byteReader(blob);
  let buffer = new ArrayBuffer(lineBufferBytes);
  let kept = 0;  // the bytes of an unfinished line, at the buffer's start
  let base = 0;  // the offset in the file of the buffer's first byte
  for (;;) {
    if (kept === buffer.byteLength) buffer = grown(buffer);
    const { value, done } = await reader.read(new Uint8Array(buffer, kept));
    buffer = value.buffer;
    const bytes = new Uint8Array(buffer, 0, kept + value.length);
    if (done) {
      if (kept > 0) onLine(bytes, 0, kept, base);
      return;
    }
    const end = eachLine(bytes, (line, start, stop) => onLine(line, start, stop, base + start));
    bytes.copyWithin(0, end);
    kept = bytes.length - end;
    base += end;
  }
}

// A buffer twice the size, with the bytes of `buffer` (a line longer than it).
function grown(buffer) {
  const bigger = new Uint8Array(2 * buffer.byteLength);
  bigger.set(new Uint8Array(buffer));
  return bigger.buffer;
}

// Where every rowsPerPoint-th row begins, with the reading state there.
async function index(blob) {
  const offsets = [];
  const states = [];
  const rows = new RowReader({}, null);
  await eachLineOfBlob(blob, (bytes, start, end, offset) => {
    const before = rows.state.rows;
    rows.line(bytes, start, end);
    if (rows.state.rows === before || before % rowsPerPoint !== 0) return;
    // The state before the row's own line: the row is read again from there.
    offsets.push(offset);
    states.push(before, rows.state.ranges, rows.pending.firstInRange ? 1 : 0, rows.pending.afterMarker ? 1 : 0);
  });
  rows.end();
  return { rows: rows.state.rows, ranges: rows.state.ranges, every: rowsPerPoint,
           offsets: Float64Array.from(offsets), states: Int32Array.from(states) };
}

// The worker's file system reads a Blob a piece at a time; a read of a few
// bytes (the C library's) would cost a read of the Blob each: 4 MiB are read
// ahead instead.
function readAhead(workerFs) {
  const reader = new FileReaderSync();
  workerFs.stream_ops.read = (stream, buffer, offset, length, position) => {
    const node = stream.node;
    const count = Math.max(0, Math.min(length, node.size - position));
    let ahead = node.readAhead;
    if (!ahead || position < ahead.start || position + count > ahead.start + ahead.bytes.length) {
      const end = Math.min(node.size, position + Math.max(count, pieceBytes));
      ahead = node.readAhead = { start: position,
                                 bytes: new Uint8Array(reader.readAsArrayBuffer(node.contents.slice(position, end))) };
    }
    buffer.set(ahead.bytes.subarray(position - ahead.start, position - ahead.start + count), offset);
    return count;
  };
}

let plotModule = null;

// ulp-plot on the file as it is, read through the worker's file system
// (nothing copied into the module's memory but a piece read ahead).
async function draw(name, blob) {
  if (!plotModule) {
    importScripts('ulp-plot.js');
    plotModule = fetch('ulp-plot.wasm').then((response) => response.arrayBuffer());
  }
  const messages = [];
  const plot = await createUlpPlot({ wasmBinary: await plotModule, print: () => {},
                                     printErr: (line) => messages.push(line) });
  readAhead(plot.FS.filesystems.WORKERFS);
  plot.FS.mkdir('/in');
  plot.FS.mount(plot.FS.filesystems.WORKERFS, { blobs: [{ name, data: blob }] }, '/in');
  const svgName = '/' + name.replace(/\.rez$/, '') + '.svg';
  const status = plot.callMain(['/in/' + name, '-o', svgName]);
  if (status !== 0 || !plot.FS.analyzePath(svgName).exists) return { error: messages.join('\n') || 'no picture' };
  return shown(name, plot.FS.readFile(svgName, { encoding: 'utf8' }));
}

// The picture as the page shows it: a small HTML document of its own, with
// the picture fitted to its width.
function shown(name, svg) {
  const size = /<svg[^>]*\swidth="([\d.]+)"[^>]*\sheight="([\d.]+)"/.exec(svg) || [0, 800, 500];
  const image = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
  const page = '<!DOCTYPE html><html lang="en"><style>html,body{margin:0}img{display:block;width:100%;height:auto}' +
    '</style><img alt="ULP(x) against |x| for ' + name.replace(/[<>&"]/g, '') + '" src="' + image + '">';
  return { svg: new Blob([svg], { type: 'image/svg+xml' }), page, width: Number(size[1]), height: Number(size[2]) };
}

onmessage = async ({ data }) => {
  try {
    if (data.type === 'index') postMessage(Object.assign({ type: 'indexed', id: data.id }, await index(data.blob)));
    else if (data.type === 'draw') postMessage(Object.assign({ type: 'drawn', id: data.id }, await draw(data.name, data.blob)));
  } catch (error) {
    postMessage({ type: data.type === 'index' ? 'indexed' : 'drawn', id: data.id, error: String(error) });
  }
};
