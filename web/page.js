// The page: one run of the program in the terminal at a time. The program
// (ulp.js, ulp.wasm) is given a host object: the terminal as its console,
// the page's memory for its results files. When the run ends, for whatever
// reason, the page shows the exit status, offers each results file for
// download with the picture ulp-plot draws of it, and can run the program
// again.
'use strict';

const fileSpace = 256 * 1024 * 1024;  // the in-memory file system's cap, in bytes

const terminal = new Terminal({ cols: 100, rows: 30, scrollback: 5000, convertEol: false });
terminal.open(document.getElementById('terminal'));
const statusText = document.getElementById('status-text');
const againButton = document.getElementById('again');
const results = document.getElementById('results');

// The faults of WebAssembly, as the platform layer numbers them.
function faultOf(error) {
  const text = String(error && error.message);
  if (error instanceof RangeError) return 1;  // the stack overflowed
  if (/divide by zero|integer overflow|float unrepresentable/.test(text)) return 3;
  if (/unreachable/.test(text)) return 4;
  return 0;
}

function baseName(path) { return path.substring(path.lastIndexOf('/') + 1); }

function byteCount(size) {
  return size === 1 ? '1 byte' : size.toLocaleString('en-US') + ' bytes';
}

// The picture of a results file: ulp-plot, run on a copy in its own memory.
async function drawPicture(name, blob) {
  const messages = [];
  const plot = await createUlpPlot({ print: () => {}, printErr: (line) => messages.push(line) });
  plot.FS.writeFile(name, new Uint8Array(await blob.arrayBuffer()));
  const svgName = name.replace(/\.rez$/, '') + '.svg';
  const status = plot.callMain([name, '-o', svgName]);
  if (status !== 0 || !plot.FS.analyzePath(svgName).exists) return { error: messages.join('\n') || 'no picture' };
  return { svg: new Blob([plot.FS.readFile(svgName)], { type: 'image/svg+xml' }) };
}

async function offerFile(name, blob) {
  const figure = document.createElement('figure');
  figure.className = 'results-file';
  const caption = document.createElement('figcaption');
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.textContent = name;
  caption.append('Results file ', link, ' (' + byteCount(blob.size) + ')');
  figure.append(caption);
  results.append(figure);
  const picture = await drawPicture(name, blob);
  if (picture.svg) {
    const image = document.createElement('img');
    image.src = URL.createObjectURL(picture.svg);
    image.alt = 'ULP(x) against |x| for ' + name;
    figure.append(image);
  } else {
    const note = document.createElement('pre');
    note.textContent = picture.error;
    figure.append(note);
  }
}

function startRun() {
  terminal.reset();
  results.replaceChildren();
  statusText.textContent = 'running';
  againButton.hidden = true;
  const lineConsole = new LineConsole(terminal);
  const files = new Map();
  let current = null;
  let ended = false;

  function end(status) {
    if (ended) return;
    ended = true;
    lineConsole.close();
    statusText.textContent = 'exit status ' + status;
    againButton.hidden = false;
    document.body.dataset.state = 'ended';
    Promise.all(Array.from(files, ([name, blob]) => offerFile(name, blob)))
      .then(() => { document.body.dataset.pictures = 'drawn'; });
  }

  const host = {
    write(fd, bytes) { terminal.write(bytes); },
    isTerminal(fd) { return fd >= 0 && fd <= 2; },
    read(room) { return lineConsole.read(room); },
    keyPending() { return lineConsole.keyPending(); },
    waitForKey() { return lineConsole.waitForKey(); },
    leaveKeyWait() { lineConsole.leaveKeyWait(); },
    takeEvent() { return lineConsole.takeEvent(); },
    columns() { return terminal.cols; },
    typedAhead() { return lineConsole.typedAhead(); },
    fileSpace() { return window.ulpFileSpace || fileSpace; },
    fileBegin(path) { current = { name: baseName(path), parts: [] }; },
    filePart(bytes) { current.parts.push(bytes); },
    fileEnd() { files.set(current.name, new Blob(current.parts)); },
    exit(status) { end(status); },
  };

  delete document.body.dataset.pictures;
  document.body.dataset.state = 'running';
  // The traceback's line table: without it, the program's rows say Unknown.
  fetch('ulp.lines.json').then((response) => (response.ok ? response.json() : undefined), () => undefined)
    .then((lineTable) => createUlp({ ulpHost: host, ulpLineTable: lineTable })).then((program) => {
    const run = (start) => start().then(end, (error) => {
      // A trap of WebAssembly: the program reports it as a fault.
      if (ended) return;
      run(() => program.ccall('ulp_web_fault', null, ['number'], [faultOf(error)], { async: true }));
    });
    run(() => program.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true }));
  });
  terminal.focus();
}

againButton.addEventListener('click', startRun);
startRun();
