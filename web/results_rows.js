// The rows of a results file, as the page's table shows them: read line by
// line from the file's bytes, each line known by its form, not by its
// columns (so any kind, and a file cut short by a stopped run). Before the
// first column heading come the file's header lines; then, range after
// range, a column heading ("   x   EXPONENT ..."), and for every row an
// optional marker line of hyphens (ULP(x) changed), the row (x, E, ULP(x))
// and its comparison line ("  x1 >x ;  x2 =x", or
// "  x1 >x;  x2 >x!   x2 = <x2>"). Used by the page and by results_worker.js.
'use strict';

const LineKind = { blank: 0, marker: 1, heading: 2, comparison: 3, row: 4 };

// The kind of the line bytes[start, end) (without its line end).
function lineKind(bytes, start, end) {
  let at = start;
  while (at < end && bytes[at] === 0x20) ++at;
  if (at === end) return LineKind.blank;
  if (at === start && bytes[at] === 0x2d) return LineKind.marker;  // '-' in the first column
  if (at > start && bytes[at] === 0x78) {  // 'x' after blanks
    if (bytes[at + 1] === 0x31 && bytes[at + 2] === 0x20) return LineKind.comparison;  // "x1 "
    if (bytes[at + 1] === 0x20) return LineKind.heading;  // "x "
  }
  return LineKind.row;
}

function latin1(bytes, start, end) { return String.fromCharCode.apply(null, bytes.subarray(start, end)); }

// The reading state before a line: what an index point keeps, so that the
// reading can begin again there.
function freshRowState() {
  return { rows: 0, ranges: 0, firstInRange: false, afterMarker: false };
}

// Reads lines in order, and hands each row to onRow once its comparison line
// (or the next row, or the end) has come. Without onRow the rows are only
// counted, their texts never made.
class RowReader {
  constructor(state, onRow) {
    this.state = Object.assign(freshRowState(), state);
    this.onRow = onRow;
    this.pending = null;  // a row whose comparison line has not come yet
  }

  line(bytes, start, end) {
    const state = this.state;
    const kind = lineKind(bytes, start, end);
    if (kind === LineKind.blank) return;
    if (kind === LineKind.heading) {
      this.finishPending();
      state.ranges += 1;
      state.firstInRange = true;
      state.afterMarker = false;
    } else if (kind === LineKind.marker) {
      this.finishPending();
      state.afterMarker = true;
    } else if (state.ranges === 0) {
      // The file's header.
    } else if (kind === LineKind.comparison) {
      if (this.pending && this.onRow) this.comparison(latin1(bytes, start, end));
      this.finishPending();
      // A comparison line left open ("x1 <x") is continued by what comes next.
      if (bytes[end - 1] === 0x2d) state.afterMarker = true;
    } else {
      this.finishPending();
      this.begin(bytes, start, end);
    }
  }

  // The end of the file: a row cut before its comparison line still counts.
  end() { this.finishPending(); }

  begin(bytes, start, end) {
    const state = this.state;
    state.rows += 1;
    this.pending = { number: state.rows, range: state.ranges, firstInRange: state.firstInRange,
                     afterMarker: state.afterMarker };
    state.firstInRange = false;
    state.afterMarker = false;
    if (!this.onRow) return;
    const fields = latin1(bytes, start, end).trim().split(/\s+/);
    Object.assign(this.pending, { x: fields[0], exponent: fields[1] || '', ulp: fields[2] || '',
                                  x1: '', x2: '', x2Value: '' });
  }

  comparison(text) {
    const row = this.pending;
    const x1 = /x1 ([<=>])x/.exec(text);
    const x2 = /x2 ([<=>])x/.exec(text);
    const value = /!\s+x2 =\s*(.*?)-*\s*$/.exec(text);
    row.x1 = x1 ? x1[1] : '';
    row.x2 = x2 ? x2[1] : '';
    row.x2Value = value ? value[1] : '';
  }

  finishPending() {
    if (!this.pending) return;
    const row = this.pending;
    this.pending = null;
    if (this.onRow) this.onRow(row);
  }
}

// Calls `onLine(bytes, start, end)` for each whole line of `bytes` (its
// line end left out); returns the offset just past the last line end.
function eachLine(bytes, onLine) {
  let start = 0;
  for (let end = bytes.indexOf(0x0a); end >= 0; end = bytes.indexOf(0x0a, start)) {
    onLine(bytes, start, end > start && bytes[end - 1] === 0x0d ? end - 1 : end);
    start = end + 1;
  }
  return start;
}

// `first` then `second`, as one array.
function joined(first, second) {
  if (first.length === 0) return second;
  const both = new Uint8Array(first.length + second.length);
  both.set(first);
  both.set(second, first.length);
  return both;
}

if (typeof module !== 'undefined') module.exports = { RowReader, eachLine, joined, lineKind, LineKind };
