// The terminal as a console in line mode, over an xterm.js terminal: what is
// typed is echoed, Backspace edits the line, Enter hands it to the program
// (a paste is queued as typed lines), Ctrl-D at the start of a line is the
// end of input, Ctrl-C is the interrupt event. During the key wait a key
// press is taken as it is, without echo, and left unread.
'use strict';

class LineConsole {
  constructor(terminal) {
    this.terminal = terminal;
    this.encoder = new TextEncoder();
    this.typed = '';        // the line being typed
    this.lines = [];        // typed lines not yet read: Uint8Array, or null for the end of input
    this.keys = [];         // key presses of the key wait, never read
    this.events = [];       // console events not yet delivered
    this.keyWait = false;
    this.wake = null;       // the program's wait, if it waits
    this.closed = false;    // the run has ended: keys go nowhere
    this.listener = terminal.onData((data) => this.take(data));
  }

  // ---- What the keyboard gives ---------------------------------------------

  take(data) {
    if (this.closed) return;
    // An escape sequence (an arrow, a function key) is no text of a line.
    if (data.startsWith('\x1b')) return;
    for (const c of data) {
      if (c === '\x03') this.interrupt();
      else if (this.keyWait) this.keys.push(c);
      else if (c === '\r' || c === '\n') this.endLine('\n', '\r\n');
      else if (c === '\x7f' || c === '\b') this.eraseOne();
      else if (c === '\x04') this.endOfInput();
      else if (c >= ' ' || c === '\t') {
        this.typed += c;
        this.terminal.write(c);
      }
    }
    this.wakeProgram();
  }

  endLine(ending, echo) {
    this.lines.push(this.encoder.encode(this.typed + ending));
    this.typed = '';
    if (echo) this.terminal.write(echo);
  }

  eraseOne() {
    if (this.typed.length === 0) return;
    const characters = Array.from(this.typed);
    characters.pop();
    this.typed = characters.join('');
    this.terminal.write('\b \b');
  }

  // At the start of a line the end of input; within one, the text so far
  // goes to the program without a line end.
  endOfInput() {
    if (this.typed.length === 0) this.lines.push(null);
    else this.endLine('', '');
  }

  interrupt() {
    this.terminal.write('^C');
    this.typed = '';
    this.lines = [];
    this.events.push(0);
  }

  wakeProgram() {
    if (this.wake && (this.events.length > 0 || this.lines.length > 0 || (this.keyWait && this.keyPending()))) {
      const wake = this.wake;
      this.wake = null;
      wake();
    }
  }

  waitForInput() { return new Promise((resolve) => { this.wake = resolve; }); }

  // ---- What the program asks ----------------------------------------------

  // At most `room` bytes of the next typed line; an empty array at the end of
  // input; null when an event came first.
  async read(room) {
    while (this.events.length === 0 && this.lines.length === 0) await this.waitForInput();
    if (this.events.length > 0) return null;
    const line = this.lines[0];
    if (line === null) {
      this.lines.shift();
      return new Uint8Array(0);
    }
    if (line.length <= room) return this.lines.shift();
    this.lines[0] = line.subarray(room);
    return line.subarray(0, room);
  }

  // Typed and not yet read: a line, or part of one.
  typedAhead() { return this.lines.length > 0 || this.typed.length > 0; }

  keyPending() { return this.keys.length > 0 || this.lines.length > 0 || this.typed.length > 0; }

  async waitForKey() {
    this.keyWait = true;
    while (this.events.length === 0 && !this.keyPending()) await this.waitForInput();
  }

  leaveKeyWait() { this.keyWait = false; }

  takeEvent() { return this.events.length > 0 ? this.events.shift() : null; }

  close() {
    this.closed = true;
    this.keyWait = false;
    this.listener.dispose();
  }
}
