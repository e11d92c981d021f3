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
const pieceBytes = 4 << 20;     // the file read 4 MiB at a time

// Where every rowsPerPoint-th row begins, with the reading state there.
function index(blob) {
  const reader = new FileReaderSync();
  const offsets = [];
  const states = [];
  const rows = new RowReader({}, null);
  const onLine = (bytes, start, end, base) => {
    const before = rows.state.rows;
    rows.line(bytes, start, end);
    if (rows.state.rows === before || before % rowsPerPoint !== 0) return;
    // The state before the row's own line: the row is read again from there.
    offsets.push(base + start);
    states.push(before, rows.state.ranges, rows.pending.firstInRange ? 1 : 0, rows.pending.afterMarker ? 1 : 0);
  };
  let carried = new Uint8Array(0);
  for (let at = 0; at < blob.size; at += pieceBytes) {
    const bytes = joined(carried, new Uint8Array(reader.readAsArrayBuffer(blob.slice(at, at + pieceBytes))));
    const base = at - carried.length;
    carried = bytes.slice(eachLine(bytes, (line, start, end) => onLine(line, start, end, base)));
  }
  if (carried.length > 0) onLine(carried, 0, carried.length, blob.size - carried.length);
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
    if (data.type === 'index') postMessage(Object.assign({ type: 'indexed', id: data.id }, index(data.blob)));
    else if (data.type === 'draw') postMessage(Object.assign({ type: 'drawn', id: data.id }, await draw(data.name, data.blob)));
  } catch (error) {
    postMessage({ type: data.type === 'index' ? 'indexed' : 'drawn', id: data.id, error: String(error) });
  }
};
