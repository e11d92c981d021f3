// The results of a run on the page: each results file as a table to scroll
// and select, with its columns explained, and as the picture ulp-plot draws
// of it; each one to download with its exact bytes, or to open as text.
// Only the rows in view are built, from the file read a piece at a time, so
// a file of millions of rows costs the page what a screenful does; the
// slow work (the index of the rows, the picture) runs in results_worker.js,
// which is loaded when the first run ends.
'use strict';

const columnNotes = [
  ['#', 'the row\u2019s number in the file'],
  ['x', 'the value, in the chosen kind'],
  ['E', 'its exponent: x = s × 2^E × significand, with 0.5 ≤ significand < 1'],
  ['ULP(x)', 'the unit in the last place of x, 2^(E+1−P), P the precision of the kind'],
  ['x1 = x + ULP(x)', 'compared with x: “>x” it is greater, “=x” it rounds back to x'],
  ['x2 = x + ULP(x)/2', 'compared with x: “=x” means the tie rounds back to x; “>x” it rounds up, to the value shown'],
];

function fullSizeLink(url, text) {
  const link = document.createElement('a');
  link.href = url;
  link.target = '_blank';
  link.rel = 'noopener';
  link.textContent = text;
  return link;
}

// After the next frame is drawn.
function nextFrame() { return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))); }

// A count with its thousands marked (toLocaleString would load the
// browser's locale data, a long pause at the first call).
function countText(count) { return String(count).replace(/\B(?=(\d{3})+$)/g, ','); }

// Two workers, for the indexes and for the pictures, so that a table shows
// while its picture is drawn.
const resultsWorkers = {};
let resultsRequests = 0;
const resultsReplies = new Map();

// Asks the worker for `message.type`; resolves with its answer.
function askResultsWorker(message) {
  let worker = resultsWorkers[message.type];
  if (!worker) {
    worker = resultsWorkers[message.type] = new Worker('results_worker.js');
    worker.onmessage = ({ data }) => {
      const reply = resultsReplies.get(data.id);
      resultsReplies.delete(data.id);
      if (reply) reply(data);
    };
  }
  const id = ++resultsRequests;
  return new Promise((resolve) => {
    resultsReplies.set(id, resolve);
    worker.postMessage(Object.assign({ id }, message));
  });
}

// The rows of one file, read from its index points on demand.
class RowSource {
  constructor(blob, index) {
    this.blob = blob;
    this.index = index;
    this.cached = null;  // {point, rows}: the rows read from one index point
  }

  // The rows first .. first + count - 1 (numbered from 0).
  async rows(first, count) {
    const every = this.index.every;
    const point = Math.floor(first / every);
    const wanted = first - point * every + count;
    if (!this.cached || this.cached.point !== point || this.cached.rows.length < wanted) {
      this.cached = { point, rows: await this.read(point, wanted + every) };
    }
    const start = first - point * every;
    return this.cached.rows.slice(start, start + count);
  }

  // `count` rows from index point `point` on (fewer at the end of the file).
  async read(point, count) {
    const found = [];
    const [rows, ranges, firstInRange, afterMarker] = this.index.states.subarray(4 * point, 4 * point + 4);
    const state = { rows, ranges, firstInRange: firstInRange !== 0, afterMarker: afterMarker !== 0 };
    const reader = new RowReader(state, (row) => found.push(row));
    const bytesPerRow = Math.ceil(this.blob.size / Math.max(this.index.rows, 1));
    let at = this.index.offsets[point];
    let carried = new Uint8Array(0);
    while (found.length < count && at < this.blob.size) {
      const end = Math.min(this.blob.size, at + Math.max(2 * bytesPerRow * (count - found.length), 65536));
      const bytes = joined(carried, new Uint8Array(await this.blob.slice(at, end).arrayBuffer()));
      carried = bytes.slice(eachLine(bytes, (line, start, stop) => reader.line(line, start, stop)));
      at = end;
    }
    if (at >= this.blob.size) {
      if (carried.length > 0) reader.line(carried, 0, carried.length);
      reader.end();
    }
    return found.slice(0, count);
  }
}

const rowPixels = 26;  // the height of every row of a table view, page.css's

// A scrollable table that builds only the rows in view: it stays at the top
// of its box (sticky), and the scrollbar stands for the rows in proportion
// (past a few million pixels a pixel is more than a row).
class RowsTable {
  constructor(container, name, source) {
    this.source = source;
    this.rowCount = source.index.rows;
    this.scroller = document.createElement('div');
    this.scroller.className = 'rows';
    this.scroller.tabIndex = 0;
    this.scroller.setAttribute('role', 'region');
    this.scroller.setAttribute('aria-label', 'Rows of ' + name + ' (scroll with the arrow keys)');
    this.spacer = document.createElement('div');
    this.spacer.className = 'rows-spacer';
    this.table = document.createElement('table');
    this.table.setAttribute('aria-rowcount', String(this.rowCount + 1));
    const head = this.table.createTHead().insertRow();
    head.setAttribute('aria-rowindex', '1');
    for (const [title] of columnNotes) {
      const cell = document.createElement('th');
      cell.scope = 'col';
      cell.textContent = title;
      head.append(cell);
    }
    this.body = this.table.createTBody();
    this.spacer.append(this.table);
    this.scroller.append(this.spacer);
    container.append(this.scroller);
    this.rendering = 0;
    this.scroller.addEventListener('scroll', () => this.render(), { passive: true });
    this.measure();
  }

  // The rows have one height (page.css), so nothing is measured.
  measure() {
    this.rowHeight = this.headHeight = rowPixels;
    this.spacer.style.height = Math.min((this.rowCount + 1) * rowPixels, 4000000) + 'px';
    this.render();
  }

  firstInView() {
    const visible = this.visibleCount();
    const room = this.spacer.offsetHeight - this.scroller.clientHeight;
    if (room <= 0) return 0;
    const share = Math.min(this.scroller.scrollTop / room, 1);
    return Math.round(share * Math.max(this.rowCount - visible, 0));
  }

  visibleCount() { return Math.ceil(Math.max(this.scroller.clientHeight - this.headHeight, 0) / this.rowHeight) + 1; }

  async render() {
    const mine = ++this.rendering;
    const first = this.firstInView();
    const rows = await this.source.rows(first, Math.min(this.visibleCount(), this.rowCount - first));
    if (mine !== this.rendering) return;
    this.body.replaceChildren(...rows.map((row) => this.rowElement(row)));
  }

  rowElement(row) {
    const element = document.createElement('tr');
    element.setAttribute('aria-rowindex', String(row.number + 1));
    if (row.firstInRange) element.className = 'range-start';
    else if (row.afterMarker) element.className = 'ulp-change';
    const cells = [String(row.number), row.x, row.exponent, row.ulp, row.x1 ? row.x1 + 'x' : '',
                   !row.x2 ? (row.x1 === '<' ? 'x is not a number' : '') :
                   row.x2 + 'x' + (row.x2Value ? '  (x2 = ' + row.x2Value + ')' : '')];
    for (const text of cells) element.insertCell().textContent = text;
    if (row.firstInRange) element.cells[0].title = 'The first row of range ' + row.range;
    return element;
  }
}

class ResultsView {
  constructor(section, list) {
    this.section = section;
    this.list = list;
    this.urls = [];
    this.shows = 0;  // counts the runs shown: a newer one stops an older one's showing
    this.notes = document.createElement('dl');
    this.notes.className = 'column-notes';
    for (const [title, text] of columnNotes) {
      const term = document.createElement('dt');
      term.textContent = title;
      const description = document.createElement('dd');
      description.textContent = text;
      this.notes.append(term, description);
    }
  }

  clear() {
    ++this.shows;
    for (const url of this.urls) URL.revokeObjectURL(url);
    this.urls = [];
    this.list.replaceChildren();
    delete document.body.dataset.pictures;
    delete document.body.dataset.tables;
  }

  url(blob) {
    const url = URL.createObjectURL(blob);
    this.urls.push(url);
    return url;
  }

  // The run is over; its files are on their way.
  preparing() {
    this.list.replaceChildren();
    const note = document.createElement('p');
    note.textContent = 'Preparing the results…';
    this.list.append(note);
  }

  // Each file of the run; false when there is none. The page grows a piece
  // a frame: laid out at once, many new elements make a long pause.
  show(files) {
    this.list.replaceChildren();
    if (files.size === 0) {
      const none = document.createElement('p');
      none.textContent = 'This run wrote no results file.';
      this.list.append(none);
      return false;
    }
    this.showFiles(files, ++this.shows);
    return true;
  }

  async showFiles(files, shows) {
    const pieces = [];
    pieces.push(() => {
      const explained = document.createElement('details');
      explained.className = 'columns-explained';
      explained.open = true;
      const summary = document.createElement('summary');
      summary.textContent = 'What the columns mean';
      explained.append(summary, this.notes);
      this.list.append(explained);
    });
    const tables = [];
    const pictures = [];
    for (const [name, blob] of files) {
      let article;
      pieces.push(() => { article = this.fileArticle(name, blob); });
      pieces.push(() => tables.push(this.showTable(article, name, blob)));
      pieces.push(() => pictures.push(this.showPicture(article, name, blob)));
    }
    for (const piece of pieces) {
      await nextFrame();
      if (shows !== this.shows) return;
      piece();
    }
    Promise.all(tables).then(() => { if (shows === this.shows) document.body.dataset.tables = 'shown'; });
    Promise.all(pictures).then(() => { if (shows === this.shows) document.body.dataset.pictures = 'drawn'; });
  }

  fileArticle(name, blob) {
    const article = document.createElement('article');
    article.className = 'results-file';
    const heading = document.createElement('h3');
    heading.textContent = name;
    const links = document.createElement('p');
    links.className = 'file-links';
    const download = document.createElement('a');
    download.href = this.url(blob);
    download.download = name;
    download.textContent = 'Download ' + name;
    const open = document.createElement('a');
    open.href = download.href;
    open.target = '_blank';
    open.rel = 'noopener';
    open.textContent = 'open it as text';
    const size = blob.size === 1 ? '1 byte' : countText(blob.size) + ' bytes';
    links.append(download, ' (' + size + '), or ', open, '.');
    article.append(heading, links);
    this.list.append(article);
    return article;
  }

  async showTable(article, name, blob) {
    const place = document.createElement('div');
    place.className = 'table-place';
    place.textContent = 'Reading the rows…';
    article.append(place);
    const index = await askResultsWorker({ type: 'index', blob });
    place.replaceChildren();
    if (index.error) {
      place.textContent = 'The rows cannot be shown: ' + index.error;
      return;
    }
    const ranges = index.ranges === 1 ? '1 range' : countText(index.ranges) + ' ranges';
    const rows = index.rows === 1 ? '1 row' : countText(index.rows) + ' rows';
    const caption = document.createElement('p');
    caption.className = 'table-caption';
    caption.textContent = rows + ' in ' + ranges + '. A line above a row: ULP(x) changed there; a thick one: a new range.';
    place.append(caption);
    if (index.rows > 0) new RowsTable(place, name, new RowSource(blob, index));
  }

  // The picture is shown in a sandboxed frame: the browser draws it apart
  // from the page (an SVG image would be laid out on the page's own thread,
  // for a long moment when the picture is large).
  async showPicture(article, name, blob) {
    const figure = document.createElement('figure');
    article.append(figure);
    const picture = await askResultsWorker({ type: 'draw', name, blob });
    if (!picture.svg) {
      const note = document.createElement('pre');
      note.textContent = picture.error;
      figure.append(note);
      return;
    }
    const frame = document.createElement('iframe');
    frame.sandbox = '';
    frame.title = 'The picture of ' + name;
    frame.style.aspectRatio = picture.width + ' / ' + picture.height;
    frame.srcdoc = picture.page;
    const url = this.url(picture.svg);
    const caption = document.createElement('figcaption');
    caption.append('ULP(x) against |x| on log2 scales, one series per range. ',
                   fullSizeLink(url, 'Open the picture full size'), '.');
    // A tap on the picture opens it full size too (the caption's link is
    // the one the keyboard reaches).
    const tap = fullSizeLink(url, '');
    tap.className = 'picture-tap';
    tap.tabIndex = -1;
    tap.setAttribute('aria-hidden', 'true');
    const place = document.createElement('div');
    place.className = 'picture';
    place.style.maxWidth = picture.width + 'px';
    place.append(frame, tap);
    const drawn = new Promise((resolve) => { frame.onload = resolve; });
    figure.append(place, caption);
    await drawn;
  }


}
