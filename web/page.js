// The page: one run of the program at a time, in a worker of its own
// (program_worker.js), with the terminal (console.js) as its console. The
// page says in words what the run waits for; when the run ends it shows each
// results file as a table and a picture (results.js), and can run the
// program again; examples and links type answers into it (examples.js).
'use strict';

const fileSpace = 256 * 1024 * 1024;  // the in-memory file system's cap, in bytes

const terminal = new Terminal({ cols: 80, rows: 24, scrollback: 1000, convertEol: false, fontSize: 14 });
const fitAddon = new FitAddon.FitAddon();
terminal.loadAddon(fitAddon);
terminal.open(document.getElementById('terminal'));
const statusText = document.getElementById('status-text');
const againButton = document.getElementById('again');
const notice = document.getElementById('notice');
const results = new ResultsView(document.getElementById('results'), document.getElementById('results-files'));

function megabytes(bytes) { return countText(Math.round(bytes / (1024 * 1024))) + ' MB'; }

// ---- The terminal as the window sizes it --------------------------------

// Its columns and rows follow its box; the program is told the new width.
function fitTerminal() {
  const before = terminal.cols;
  fitAddon.fit();
  if (run) run.console.screen.redraw();
  if (run && terminal.cols !== before) run.send({ type: 'columns', columns: terminal.cols });
}
let fitPending = false;
new ResizeObserver(() => {
  if (fitPending) return;
  fitPending = true;
  requestAnimationFrame(() => {
    fitPending = false;
    fitTerminal();
  });
}).observe(document.getElementById('terminal'));

// Tab leaves the terminal. Ctrl+C copies when text is selected (the browser's
// copy, which the terminal fills with its selection), and so does
// Ctrl+Shift+C always; Ctrl+V and Ctrl+Shift+V are the browser's paste.
terminal.attachCustomKeyEventHandler((event) => {
  if (event.key === 'Tab') return false;
  const control = event.ctrlKey && !event.altKey && !event.metaKey;
  if (control && event.code === 'KeyC' && (event.shiftKey || terminal.hasSelection())) {
    if (event.shiftKey && event.type === 'keydown') {
      event.preventDefault();  // the browser's own use of the keys
      document.execCommand('copy');
    }
    return false;
  }
  if (control && event.code === 'KeyV') return false;
  return true;
});

// ---- The state in words ----------------------------------------------------

const stateWords = {
  loading: 'loading',
  answer: 'waiting for your answer',
  running: 'running',
  tabulating: 'tabulating — Ctrl+C stops',
  key: 'waiting for a key',
};

// A state that lasts only a moment (the work between two answers, a short
// table) is not shown, so that the words do not flicker.
let shownLater = null;
function showState(state, words) {
  document.body.dataset.state = state;
  clearTimeout(shownLater);
  const show = () => { statusText.textContent = words || stateWords[state]; };
  if (state === 'running' || state === 'tabulating') shownLater = setTimeout(show, 150);
  else show();
}

// ---- One run ---------------------------------------------------------------

class Run {
  constructor(worker) {
    this.worker = worker;
    this.ended = false;
    this.tabulating = false;
    this.console = new LineConsole(terminal, this, (state) => this.state(state));
    worker.onmessage = ({ data }) => this.take(data);
    worker.onerror = (error) => this.fail(error.message || 'the program could not be loaded');
    if (worker.failure) setTimeout(() => this.fail(worker.failure));
    this.send({ type: 'start', columns: terminal.cols, fileSpace: window.ulpFileSpace || fileSpace });
  }

  send(message, transfer) {
    if (!this.ended) this.worker.postMessage(message, transfer || []);
  }


  state(state) {
    this.tabulating = state === 'tabulating';
    showState(state);
    if (state === 'answer') pageEvents.dispatchEvent(new Event('answer'));
  }

  take(message) {
    if (this.ended && message.type !== 'exit') return;
    switch (message.type) {
      case 'output':
        for (const item of message.items) {
          if (item[0] === 'write') this.console.output(item[2]);
          else this.console.status(item[1]);
        }
        break;
      case 'read': this.console.beginRead(); break;
      case 'keyWait': this.console.beginKeyWait(); break;
      case 'table': this.state('tabulating'); break;
      case 'tableWillNotFit': this.tooBig(message); break;
      case 'ending': this.end('finished: exit status ' + message.status); break;
      case 'exit': this.showResults(message.files); break;
    }
  }

  tooBig({ rows, bytes, space }) {
    notice.textContent = 'This table has ' + countText(rows) + ' rows: the results files would ' +
      'need about ' + megabytes(bytes) + ', and the page keeps at most ' + megabytes(space) + ' of them. The ' +
      'table stops when that is full (the program reports a write error, severe 38); the rows written until ' +
      'then stay in the file. Ctrl+C stops it now.';
    notice.hidden = false;
    notice.scrollIntoView({ block: 'nearest' });
  }

  fail(reason) {
    this.end('failed: ' + reason);
    this.showResults(new Map());
  }

  // The run is over (its results files come next).
  end(words) {
    this.ended = true;
    this.tabulating = false;
    this.console.close();
    showState('ended', words);
    pageEvents.dispatchEvent(new Event('ended'));
    results.preparing();
  }

  showResults(files) {
    this.worker.terminate();
    document.body.dataset.results = 'shown';
    const shown = results.show(files);
    // Focused without a layout of the page now; brought into view at the next frame.
    const focus = shown ? document.getElementById('results-heading') : againButton;
    focus.focus({ preventScroll: true });
    requestAnimationFrame(() => focus.scrollIntoView({ block: 'nearest' }));
    // The next run's program, loaded once this one's results are on their way.
    setTimeout(() => { spareWorker = spareWorker || new Worker('program_worker.js'); }, 2000);
  }

  stop() {
    this.ended = true;
    this.console.close();
    this.worker.terminate();
  }
}

// The page's events for examples.js: 'answer' (the program waits for an
// answer), 'ended', 'started'.
const pageEvents = new EventTarget();

let run = null;
let spareWorker = ulpFirstWorker;  // started in the page's head, loading already

function startRun() {
  if (run) run.stop();
  terminal.reset();
  terminal.write('\x1b[?45h');  // Backspace may go back over a wrapped row's end
  results.clear();
  notice.hidden = true;
  delete document.body.dataset.results;
  const worker = spareWorker || new Worker('program_worker.js');
  spareWorker = null;
  run = new Run(worker);
  showState('loading');
  pageEvents.dispatchEvent(new Event('started'));
  terminal.focus();
}

// Run again: one click, a double click or Enter starts one run, and the
// focus goes to the terminal. The second click of a double click only puts
// the focus back there.
againButton.addEventListener('click', (event) => {
  if (event.detail > 1) terminal.focus();
  else if (!run.tabulating || confirm('A table is being written. Stop it and run again?')) startRun();
});

// Reloading or closing the page during a table asks first.
window.addEventListener('beforeunload', (event) => {
  if (!run || !run.tabulating) return;
  event.preventDefault();
  event.returnValue = '';
});

terminal.onData((data) => { if (run) run.console.take(data); });

document.getElementById('file-space').textContent = megabytes(window.ulpFileSpace || fileSpace);
fitAddon.fit();
startRun();

// The page works offline after its first visit: its files are kept by a
// service worker, which is set up once the program has asked its first
// question (so that it never competes with loading the page).
if ('serviceWorker' in navigator) {
  pageEvents.addEventListener('answer', () => {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }, { once: true });
}
