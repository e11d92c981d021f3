// The terminal as a console in line mode, for a program that runs in a
// worker (program_worker.js).
//
// What is typed goes into the line being typed; Enter ends it, Backspace
// edits it, Ctrl-D at the start of a line is the end of input, Ctrl-C is the
// interrupt event. A line is echoed when the program reads it, right after
// the prompt that asked for it, so that the terminal reads as the dialog
// does, however early the line was typed or pasted. Until then, what is
// typed ahead stands below everything, dimmed, in the place of the status
// line (which it takes back): that place is drawn again after every write,
// and taken back before it. During the key wait a key press is taken as it
// is, without echo, and left unread.
'use strict';

const ESC = '\x1b';

// The terminal's text, with one transient place below it: the status line, or
// what is typed ahead. The place is drawn from the start of the cursor's row
// when the cursor stands at the start of a line, from the next row otherwise,
// with the cursor put back where it stood; a clear to the end of the screen
// takes it back whole (also after a narrowed terminal has wrapped it).
class TerminalScreen {
  constructor(terminal, rowsToShow) {
    this.terminal = terminal;
    this.rowsToShow = rowsToShow;  // () => the transient rows wanted now
    this.shown = null;             // the rows on the screen, and where they were drawn from
    this.lastTwo = '\r\n';         // the last two characters written (at the start: a fresh line)
  }

  atLineStart() { return this.lastTwo === '\r\n'; }

  // Text of the dialog: output or an echo, a string or bytes.
  write(text) {
    if (text.length === 0) return;
    this.takeBack();
    // A long text in pieces: the terminal takes each in a task of its own.
    for (let at = 0; at < text.length; at += 65536) this.terminal.write(text.slice(at, at + 65536));
    const tail = typeof text === 'string' ? text.slice(-2) : String.fromCharCode(...text.subarray(-2));
    this.lastTwo = (this.lastTwo + tail).slice(-2);
    this.refresh();
  }

  // The transient place as it should be now.
  refresh() {
    const rows = this.rowsToShow().map((row) => this.fitted(row));
    if (this.shown && this.same(rows)) return;
    this.takeBack();
    if (rows.length === 0) return;
    const fromHere = this.atLineStart();
    const below = fromHere ? rows.length - 1 : rows.length;
    // Room below first: a scroll while drawing would move the saved cursor.
    let drawing = below > 0 ? '\n'.repeat(below) + ESC + '[' + below + 'A' : '';
    drawing += ESC + '7' + (fromHere ? '\r' : '\r\n') + rows.map((row) => row.text).join('\r\n') + ESC + '8';
    this.terminal.write(drawing);
    this.shown = { rows, fromHere };
  }

  // After the terminal's size changed: drawn afresh for its width.
  redraw() {
    this.takeBack();
    this.refresh();
  }

  takeBack() {
    if (!this.shown) return;
    this.terminal.write(this.shown.fromHere ? '\r' + ESC + '[J' : ESC + '7' + ESC + '[B\r' + ESC + '[J' + ESC + '8');
    this.shown = null;
  }

  // A row never reaches the last column (it never wraps); a longer one shows
  // its end.
  fitted(row) {
    const room = Math.max(this.terminal.cols - 1, 1);
    const text = row.text.length <= room ? row.text : '\u2026' + row.text.slice(row.text.length - room + 1);
    return { text: row.dim ? ESC + '[2m' + text + ESC + '[22m' : text, plain: text };
  }

  same(rows) {
    const shown = this.shown.rows;
    return shown.length === rows.length && shown.every((row, i) => row.text === rows[i].text) &&
      this.shown.fromHere === this.atLineStart();
  }
}

// The lines typed for the program, and the key presses of its key wait.
// `program` is {send(message)} to the worker; `states` is told what the
// program waits for ('answer', 'key', 'running').
class LineConsole {
  constructor(terminal, program, states) {
    this.screen = new TerminalScreen(terminal, () => this.transientRows());
    this.program = program;
    this.states = states;
    this.typed = '';         // the line being typed
    this.lines = [];         // typed lines not yet read: {text, end}, or null for the end of input
    this.keys = 0;           // key presses of the key wait, never read
    this.reading = false;    // the program waits for a line
    this.keyWait = false;    // the program waits for a key
    this.statusText = '';    // the program's status line
    this.closed = false;     // the run has ended: keys go nowhere
    this.answers = [];       // the lines the program has read, in order
    this.whenReading = [];   // who waits for the program's next read
  }

  // ---- What the program does ----------------------------------------------

  output(bytes) { this.screen.write(bytes); }

  status(text) {
    this.statusText = text;
    this.screen.refresh();
  }

  // The program reads a line: the first one typed ahead, echoed now; else
  // the line being typed, echoed so far, goes on after the prompt.
  beginRead() {
    if (this.lines.length > 0) {
      this.hand(this.lines.shift());
      return;
    }
    this.reading = true;
    this.screen.refresh();
    this.screen.write(this.typed);
    this.states('answer');
    for (const resolve of this.whenReading.splice(0)) resolve();
  }

  beginKeyWait() {
    if (this.keyPending()) this.program.send({ type: 'key' });
    else this.keyWait = true;
    this.states('key');
  }

  close() {
    this.closed = true;
    this.typed = '';
    this.lines = [];
    this.statusText = '';
    this.screen.refresh();
  }

  // ---- What the keyboard (or a paste) gives --------------------------------

  take(data) {
    if (this.closed) return;
    if (this.keyWait) {
      if (data.includes('\x03')) this.interrupt();
      else this.keyPress();
      return;
    }
    // An escape sequence (an arrow, a function key) is no text of a line.
    if (data.startsWith(ESC)) return;
    for (const piece of data.split(/(\r\n|[\r\n\x7f\b\x03\x04])/)) {
      if (piece === '') continue;
      if (piece === '\r' || piece === '\n' || piece === '\r\n') this.endLine();
      else if (piece === '\x7f' || piece === '\b') this.eraseOne();
      else if (piece === '\x03') this.interrupt();
      else if (piece === '\x04') this.endOfInput();
      else this.type(piece.replace(/[\x00-\x08\x0a-\x1f]/g, ''));
    }
    this.screen.refresh();
  }

  type(text) {
    this.typed += text;
    if (this.reading) this.screen.write(text);
  }

  endLine() {
    if (this.reading) this.screen.write('\r\n');
    this.finish({ text: this.typed, end: '\n' });
  }

  eraseOne() {
    if (this.typed.length === 0) return;
    const characters = Array.from(this.typed.slice(-2));
    this.typed = this.typed.slice(0, this.typed.length - characters[characters.length - 1].length);
    if (this.reading) this.screen.write('\b \b');
  }

  // At the start of a line the end of input; within one, the text so far
  // goes to the program without a line end.
  endOfInput() { this.finish(this.typed.length === 0 ? null : { text: this.typed, end: '' }); }

  finish(line) {
    this.typed = '';
    if (this.reading) this.hand(line, true);
    else this.lines.push(line);
  }

  interrupt() {
    if (this.reading) this.screen.write('^C');
    this.typed = '';
    this.lines = [];
    this.reading = false;
    this.keyWait = false;
    this.program.send({ type: 'event', name: 'interrupt' });
  }

  keyPress() {
    ++this.keys;
    this.keyWait = false;
    this.program.send({ type: 'key' });
  }

  // The line goes to the program, echoed after its prompt unless it was so
  // already (it was typed there).
  hand(line, echoed = false) {
    this.reading = false;
    if (line !== null && !echoed) this.screen.write(line.text + (line.end ? '\r\n' : ''));
    if (line !== null && line.end) this.answers.push(line.text);
    this.program.send({ type: 'line', text: line === null ? '' : line.text + line.end });
    this.states('running');
  }

  keyPending() { return this.keys > 0 || this.lines.length > 0 || this.typed.length > 0; }

  // Typed ahead, dimmed, in place of the status line.
  transientRows() {
    if (this.closed) return [];
    if (!this.reading && (this.lines.length > 0 || this.typed.length > 0)) {
      const rows = this.lines.slice(-3).map((line) => ({ text: line === null ? '^D' : line.text, dim: true }));
      if (this.typed.length > 0) rows.push({ text: this.typed, dim: true });
      return rows;
    }
    return this.statusText ? [{ text: this.statusText, dim: false }] : [];
  }

  // Resolves when the program next waits for a line with none typed ahead.
  nextRead() {
    if (this.reading && this.lines.length === 0) return Promise.resolve();
    return new Promise((resolve) => this.whenReading.push(resolve));
  }
}
