// The host beneath the platform layer when no page gives one (Module.ulpHost
// unset): a program run under Node.js. The streams are the process's own; it
// has no console events but those a test raises (raise, by the event's name;
// a name the module refuses is kept in `refused`), no key presses and no
// status line; what it is told of tables is kept in `tables`. The results
// files it is handed are kept in `files` by name, and written to the
// directory ULP_WEB_FILES_DIR names, when it is set. ULP_WEB_FILE_SPACE sets
// the bytes the in-memory file system may hold (256 MiB by default).
if (!Module['ulpHost']) {
  Module['ulpHost'] = (function () {
    const fs = require('fs');
    const tty = require('tty');
    const path = require('path');
    let input = Buffer.alloc(0);
    let inputEnded = false;
    const events = [];
    let current = null;

    // What fd 0 holds up to the next line end (or the end of the input).
    function fillLine() {
      const chunk = Buffer.alloc(65536);
      while (!inputEnded && input.indexOf(10) < 0) {
        let n = 0;
        try {
          n = fs.readSync(0, chunk, 0, chunk.length, null);
        } catch (error) {
          if (error.code === 'EAGAIN') continue;
          if (error.code !== 'EOF') throw error;
        }
        if (n === 0) inputEnded = true;
        else input = Buffer.concat([input, chunk.subarray(0, n)]);
      }
    }

    return {
      files: {},
      write(fd, bytes) {
        for (let done = 0; done < bytes.length;) {
          try {
            done += fs.writeSync(fd, bytes, done, bytes.length - done);
          } catch (error) {
            if (error.code !== 'EAGAIN') throw error;
          }
        }
      },
      isTerminal(fd) { return tty.isatty(fd); },
      read(room) {
        fillLine();
        const lineFeed = input.indexOf(10);
        const take = Math.min(room, lineFeed >= 0 ? lineFeed + 1 : input.length);
        const got = new Uint8Array(input.subarray(0, take));
        input = input.subarray(take);
        return Promise.resolve(got);
      },
      keyPending() { return false; },
      waitForKey() { return Promise.resolve(); },
      leaveKeyWait() {},
      raise(event) { events.push(event); },
      takeEvent() { return events.length > 0 ? events.shift() : null; },
      refused: [],
      refuseEvent(name) { this.refused.push(name); },
      columns() { return process.stdout.columns || 0; },
      statusLine() {},
      tables: [],
      tableBegins(rows) { this.tables.push({ rows: rows }); },
      tableWillNotFit(rows, bytes, space) { Object.assign(this.tables[this.tables.length - 1], { bytes, space }); },
      fileSpace() { return Number(process.env['ULP_WEB_FILE_SPACE'] || 256 * 1024 * 1024); },
      fileBegin(name) { current = { name: name, parts: [] }; },
      filePart(bytes) { current.parts.push(Buffer.from(bytes)); },
      fileEnd() {
        const bytes = Buffer.concat(current.parts);
        this.files[current.name] = bytes;
        const directory = process.env['ULP_WEB_FILES_DIR'];
        if (directory) fs.writeFileSync(path.join(directory, path.basename(current.name)), bytes);
      },
      runEnds() {},
      exit(status) { process.exit(status); },
    };
  })();
}
