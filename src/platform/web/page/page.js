// The page's half of the web back end (backend.cpp): the screen rows, the
// key and mouse events, the waits, and the save files.
//
// Each run of the program is a fresh instance of the module (its memory,
// every layer's globals and its in-memory file system made anew), started
// on the files the page holds. Its slot files are in one folder of that
// file system; after each step of the program (whenever it waits for input,
// and when it ends) the page looks at the files the program wrote in it (the
// file layer names them), and a file the program changed is written back
// into the game's folder it came from, or offered as a download. A run's
// changes always go to that run's files, whatever was chosen since.
'use strict';
(() => {
  const ROWS = 25;
  const FOLDER = '/saves';
  // The files the page takes from a folder or a choice: the six slots' names
  // in any case (the program decides which of them it uses).
  const SLOT_NAME = /^savegam[0-5]\.bm1$/i;
  // The names a browser gives a second download of a slot's file
  // ("SAVEGAM0 (1).BM1", or "SAVEGAM0(1).BM1"): slot n, the k-th copy.
  const SLOT_COPY_NAME = /^savegam([0-5]) ?\((\d+)\)\.bm1$/i;

  const $ = (id) => document.getElementById(id);
  const screen = $('screen');
  const end = $('end');
  const after = $('after');
  const status = $('status');
  const announcer = $('announce');
  const stage = $('stage');
  const escapeKey = $('escape');

  // The 25 rows, joined by line feeds, so that the screen's text is the
  // rows of 80 characters and a selection copies as lines.
  const rows = [];
  for (let r = 0; r < ROWS; ++r) {
    const row = document.createElement('span');
    row.textContent = ' '.repeat(80);  // blank until the first frame
    // A screen reader is offered the menu (the listbox the screen owns), not
    // the 2,000 cells of the screen.
    row.setAttribute('aria-hidden', 'true');
    rows.push(row);
    screen.append(row);
    if (r < ROWS - 1) screen.append('\n');
  }

  // What the next run works on: the files by their names in the program's
  // folder (bytes as the source holds them now), where they came from, and
  // for the folder its handle. A new choice makes a new source; each run
  // keeps the one it started on.
  let source = { kind: 'none', files: new Map(), folder: null, directories: [] };
  let run = null;  // the current run
  // Writes into a game's folder not yet done, of any run: the page asks
  // before it is closed while one is under way, and new files wait for them.
  const folderWrites = new Set();
  window.addEventListener('beforeunload', (event) => {
    if (folderWrites.size === 0) return;
    event.preventDefault();
    event.returnValue = '';
  });
  // When the current run's first frame was in the page, and how many it drew
  // (for the tests and the figures).
  const times = { firstFrame: null, frames: 0 };
  window.bmlevelTimes = times;

  // ---- The program's module ----

  let wasmResponse = null;
  let wasmModule = null;
  function compiledWasm() {
    if (!wasmModule) {
      wasmResponse = fetch('bmlevel.wasm', { credentials: 'same-origin' });
      wasmModule = wasmResponse.then((response) => {
        if (!response.ok) throw new Error('bmlevel.wasm: ' + response.status);
        // A server that does not say application/wasm still serves the bytes.
        const streaming = WebAssembly.compileStreaming
          && (response.headers.get('Content-Type') || '').startsWith('application/wasm');
        return streaming ? WebAssembly.compileStreaming(response)
          : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
      });
    }
    return wasmModule;
  }
  // Compiled while the rest of this script sets the page up and the
  // program's script runs.
  compiledWasm().catch(() => {});  // a failure is told when the run waits for it

  // The screen's font, as style.css names it (the page preloads it), asked
  // for now so that the first fit is likely made with it and need not be
  // made again.
  const SCREEN_FONT = '16px "bmlevel screen"';
  document.fonts.load(SCREEN_FONT).catch(() => {});

  // The program's script (createBmlevel), run once it is there: the page
  // preloads it.
  const programScript = new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'bmlevel.js';
    script.onload = resolve;
    script.onerror = () => reject(new Error('bmlevel.js could not be loaded'));
    document.head.append(script);
  });
  programScript.catch(() => {});  // told when the run waits for it

  function say(text) { status.textContent = text; }

  // ---- A run ----

  function newRun(runSource) {
    const self = {
      source: runSource,
      queue: [],
      wake: null,
      timer: 0,
      known: new Map(),  // the slot files' bytes as the source holds them
      written: new Set(),  // files the program wrote since the last look
      notes: [],  // the page's lines after the program's, once it ended
      module: null,
      ended: false,
      settling: Promise.resolve(),
    };
    const wakeUp = () => {
      if (!self.wake) return;
      const resolve = self.wake;
      self.wake = null;
      clearTimeout(self.timer);
      resolve();
    };
    self.push = (event) => {
      if (self.ended) return;
      const last = self.queue[self.queue.length - 1];
      if (event.type === 'move' && last && last.type === 'move') self.queue[self.queue.length - 1] = event;
      else self.queue.push(event);
      wakeUp();
    };
    self.web = {
      nextEvent: () => self.queue.shift(),
      drawRow: (row, markup) => { rows[row].innerHTML = markup; },
      frameDone: () => {
        if (times.frames++ === 0) times.firstFrame = performance.now();
        screen.dataset.frames = String(times.frames);
      },
      bell: () => {},  // the page stays silent: a browser may play no sound before the first click
      // The menu under the bar, or an error box's message, for screen readers.
      announce: (text) => { if (run === self) announcer.textContent = text; },
      // The menu on screen, as the page's own controls (null: none).
      menu: (menu) => { if (run === self) showMenu(menu); },
      line: (text) => { after.append(text + '\n'); },
      filesWritten: (names) => { for (const name of names) self.written.add(name); },
      exited: (code) => {
        self.ended = true;
        self.settling = settleFiles(self).finally(() => {
          if (run !== self) return;
          for (const line of self.notes) after.append(line + '\n');
          screen.hidden = true;
          end.hidden = false;
          fit();  // the end's lines take the whole window
          end.dataset.code = String(code);
          showMenu(null);
          followMenuLevel(0);
          $('again').focus();
          announceEnd();
        });
      },
      wait: async (timeout) => {
        await settleFiles(self);
        if (self.queue.length > 0) return;
        await new Promise((resolve) => {
          self.wake = resolve;
          if (timeout >= 0) self.timer = setTimeout(wakeUp, timeout);
        });
      },
    };
    return self;
  }

  async function start(options = {}) {
    if (run) {
      // The old run waits for input, between two steps of the program:
      // dropping it cuts nothing in half.
      run.ended = true;
      run.wake = null;
    }
    const self = newRun(source);
    run = self;
    after.textContent = '';
    announcer.textContent = '';
    showMenu(null);
    end.hidden = true;
    const wasHidden = screen.hidden;
    screen.hidden = false;
    delete screen.dataset.frames;
    times.firstFrame = null;
    times.frames = 0;
    // Once the code's response is there, its compilation has begun off the
    // main thread: the module's runtime is set up meanwhile. A failure to
    // fetch, compile or instantiate the code ends the start.
    compiledWasm();
    await Promise.all([wasmResponse.catch(() => {}), programScript]);
    firstFit();
    if (wasHidden) fit();  // the window may have changed while the screen was hidden
    let failed;
    const failure = new Promise((resolve, reject) => { failed = reject; });
    const module = await Promise.race([failure, createBmlevel({
      web: self.web,
      noInitialRun: true,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm: (imports, receive) => {
        compiledWasm().then((wasm) => WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm)))
          .catch(failed);
        return {};
      },
    })]);
    if (run !== self) return;
    self.module = module;
    module.FS.mkdir(FOLDER);
    for (const name of self.source.directories) module.FS.mkdir(FOLDER + '/' + name);
    const files = self.source.files;
    if (options.demo) {
      if (module.ccall('web_write_demo_saves', 'number', ['string'], [FOLDER]) < 0) say('The demo saves could not be made.');
      files.clear();
      for (const name of slotFiles(module)) files.set(name, module.FS.readFile(FOLDER + '/' + name));
    } else {
      for (const [name, bytes] of files) module.FS.writeFile(FOLDER + '/' + name, bytes);
    }
    // The source's arrays are never changed in place, only replaced.
    for (const [name, bytes] of files) self.known.set(name, bytes);
    screen.focus();
    module.callMain([FOLDER]);
  }

  // ---- The files ----

  function slotFiles(module) {
    return module.FS.readdir(FOLDER).filter((name) => SLOT_NAME.test(name)
      && module.FS.isFile(module.FS.stat(FOLDER + '/' + name).mode));
  }

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // The files the program wrote since the last look, each one it changed
  // delivered to where the run's files came from. One look at a time, in
  // order; a look with nothing written costs nothing, however big the files.
  function settleFiles(self) {
    if (self.written.size === 0) return self.settling;
    const names = [...self.written];
    self.written.clear();
    self.settling = self.settling.then(async () => {
      for (const name of names) {
        let now;
        try {
          now = self.module.FS.readFile(FOLDER + '/' + name);
        } catch {
          continue;  // no longer there
        }
        const before = self.known.get(name) || new Uint8Array(0);
        if (sameBytes(before, now)) continue;
        await deliver(self, name, before, now);
      }
    }).catch((error) => say('The changed file could not be saved: ' + error.message));
    return self.settling;
  }

  // The runs of bytes that differ between two versions of a file.
  function changedRuns(before, now) {
    const runs = [];
    for (let i = 0; i < now.length;) {
      if (i < before.length && before[i] === now[i]) { ++i; continue; }
      const from = i;
      while (i < now.length && !(i < before.length && before[i] === now[i])) ++i;
      runs.push({ position: from, data: now.slice(from, i) });
    }
    return runs;
  }

  async function deliver(self, name, before, now) {
    if (self.source.kind === 'folder') {
      const write = deliverToFolder(self, name, before, now);
      folderWrites.add(write);
      try {
        await write;
      } finally {
        folderWrites.delete(write);
      }
      return;
    }
    if (self.source.kind === 'demo') {
      keepDemoChange(self, name, now);
      return;
    }
    self.known.set(name, now);
    // Once saved, it is what the next run on these files starts from.
    self.source.files.set(name, now);
    offerDownload(name, now);
    say('Your browser saved the changed ' + name + ' as a download: put it back into the game\'s folder, in place of the old one.');
  }

  // A demo save changed: it stays in the page (the next run on the demo
  // starts from it) and is never offered as a file, so that no one puts a
  // made-up save into the game's folder in place of a real one.
  function keepDemoChange(self, name, now) {
    self.known.set(name, now);
    self.source.files.set(name, now);
    say(name + ' was one of the demo saves: the change was made in the page only, nothing was downloaded, '
      + 'and your own saves are untouched.');
  }

  // The file under the name it has in the program's folder: the name it was
  // chosen by, in its case, or the slot's own name for a browser's copy.
  function offerDownload(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // A change written into the game's folder: only the bytes the program
  // changed, and only into the file the page read. A save that changed
  // since then (the game saved meanwhile) is not written, as the program
  // itself refuses; the next list shows it as it is now.
  async function deliverToFolder(self, name, before, now) {
    say('Writing the change into ' + name + ' in the game\'s folder; it is not there yet.');
    let outcome;
    try {
      outcome = await writeIntoFolder(self.source.folder, name, before, now);
    } catch (error) {
      self.known.set(name, before);  // the folder's file is as it was
      offerDownload(name, now);
      say(name + ' could not be written into the game\'s folder (' + (error.message || error.name)
        + '); the file there is as it was. Your browser saved the changed file as a download instead: '
        + 'put it into the game\'s folder, in place of the old one.');
      return;
    }
    if (outcome.changed) {
      const line = 'bmlevel: ' + name + ': the save was changed by another program '
        + (outcome.during ? 'while it was being written' : 'after it was listed') + '; nothing was written';
      self.notes.push(line);
      say(line);
      if (outcome.current) {
        self.known.set(name, outcome.current);
        self.source.files.set(name, outcome.current);
        if (!self.ended) self.module.FS.writeFile(FOLDER + '/' + name, outcome.current);
      } else {
        self.known.delete(name);
        self.source.files.delete(name);
        if (!self.ended) self.module.FS.unlink(FOLDER + '/' + name);
      }
      return;
    }
    self.known.set(name, now);
    self.source.files.set(name, now);
    say(sameBytes(outcome.written, now) ? name + ' was changed in the game\'s folder.'
      : name + ' in the game\'s folder is not as the program left it: open the folder again to see it.');
  }

  // { changed, current } when the folder's file is not the one read (gone:
  // no current bytes), else { written }: the file's bytes after the write.
  async function writeIntoFolder(folder, name, before, now) {
    let handle;
    try {
      handle = await folder.getFileHandle(name);
    } catch (error) {
      if (error.name === 'NotFoundError' || error.name === 'TypeMismatchError') return { changed: true, current: null };
      throw error;
    }
    // The stream writes into a copy of the file taken now, which replaces the
    // file only when closed: the file is compared after the copy is made.
    const writable = await handle.createWritable({ keepExistingData: true });
    try {
      const compared = await handle.getFile();
      const current = new Uint8Array(await compared.arrayBuffer());
      if (!sameBytes(current, before)) {
        await writable.abort();
        return { changed: true, current };
      }
      for (const run of changedRuns(before, now)) await writable.write({ type: 'write', position: run.position, data: run.data });
      if (now.length < before.length) await writable.truncate(now.length);
      const meanwhile = await writtenMeanwhile(handle, compared, current);
      if (meanwhile) {
        await writable.abort();
        return { changed: true, during: true, current: new Uint8Array(await meanwhile.arrayBuffer()) };
      }
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
    await writable.close();
    return { written: new Uint8Array(await (await handle.getFile()).arrayBuffer()) };
  }

  // The file on disk again, just before the stream's copy replaces it: its
  // size, time and the bytes the game and the program read (the header up
  // to the difficulty) as they were at the compare, or else the file now,
  // written by another program while the page wrote its copy.
  const HEADER_SIZE = 83;
  async function writtenMeanwhile(handle, compared, bytes) {
    const file = await handle.getFile();
    if (file.size === compared.size && file.lastModified === compared.lastModified
      && sameBytes(new Uint8Array(await file.slice(0, HEADER_SIZE).arrayBuffer()), bytes.subarray(0, HEADER_SIZE))) return null;
    return file;
  }

  // New files wait for the folder writes under way, so that a folder read
  // again has them; what they came to stays said before the new notes.
  async function afterFolderWrites() {
    if (folderWrites.size === 0) return '';
    say('Waiting for the change to be written into the game\'s folder.');
    await Promise.allSettled([...folderWrites]);
    return status.textContent;
  }

  function sayAll(texts) { say(texts.filter((text) => text).join(' ')); }

  // What became of the files chosen, in the status if it is short; else a
  // summary there (a screen reader reads the status whole, and a phone shows
  // it whole), with every note in the list under it, which is read only
  // when opened.
  const STATUS_MAX = 300;
  function sayChoice(waited, notes, { chosen, taken, ignored }) {
    const whole = [waited, ...notes].filter((text) => text).join(' ');
    if (whole.length <= STATUS_MAX) {
      showFileNotes([]);
      say(whole);
      return;
    }
    const perFile = notes.filter((note) => !note.startsWith('Not save slots'))
      .concat(ignored.map((name) => name + ': not a save slot, left out.'));
    showFileNotes(perFile);
    const leftOut = chosen - taken;
    const example = perFile.find((note) => /left out/.test(note)) || perFile[0];
    const clip = (text, most) => (text.length <= most ? text : text.slice(0, most - 1) + '\u2026');
    sayAll([clip(waited, 120), chosen + ' files chosen: ' + taken + ' taken, ' + leftOut + ' left out'
      + (example ? ', for example ' + clip(example, 80) + ' Each one is in the list below.' : '.')]);
  }

  function showFileNotes(notes) {
    const list = $('file-notes-list');
    list.replaceChildren(...notes.map((note) => {
      const item = document.createElement('li');
      item.textContent = note;
      return item;
    }));
    $('file-notes').hidden = notes.length === 0;
    $('file-notes').open = false;
  }

  async function useFiles(kind, files, folder, directories = []) {
    source = { kind, files, folder, directories };
    await start();
  }

  // The chosen (or dropped) files, by their names: a slot's file in any
  // case; a browser's copy of one ("SAVEGAM0 (1).BM1") as that slot's file
  // when the slot's own name is not among them, the highest copy when there
  // are several; of two files of the same name, the first.
  async function takeChosenFiles(list) {
    const waited = await afterFolderWrites();
    const notes = [];
    const first = new Map();  // name -> the first file of that name
    const count = new Map();
    const ignored = [];
    for (const file of list) {
      count.set(file.name, (count.get(file.name) || 0) + 1);
      if (first.has(file.name)) continue;
      if (SLOT_NAME.test(file.name) || SLOT_COPY_NAME.test(file.name)) first.set(file.name, file);
      else ignored.push(file.name);
    }
    for (const [name, n] of count) {
      if (n > 1 && first.has(name)) notes.push((n === 2 ? 'Two' : n) + ' files named ' + name + ' were chosen: the first one is used, '
        + (n === 2 ? 'the other' : 'the others') + ' left out.');
    }
    const used = new Map();  // name in the program's folder -> file
    const slotOwn = new Map();  // slot -> a chosen name of its own
    for (const [name, file] of first) {
      if (!SLOT_NAME.test(name)) continue;
      used.set(name, file);
      if (!slotOwn.has(name.charAt(7))) slotOwn.set(name.charAt(7), name);
    }
    const copies = [...first.keys()].map((name) => SLOT_COPY_NAME.exec(name)).filter((match) => match)
      .sort((a, b) => Number(b[2]) - Number(a[2]));
    const taken = new Map();  // slot -> the copy taken for it
    for (const [name, slot] of copies) {
      const own = 'SAVEGAM' + slot + '.BM1';
      if (slotOwn.has(slot)) {
        notes.push(name + ' left out: ' + slotOwn.get(slot) + ' is slot ' + slot + '.');
      } else if (taken.has(slot)) {
        notes.push(name + ' left out: ' + taken.get(slot) + ' was taken as ' + own + '.');
      } else {
        taken.set(slot, name);
        used.set(own, first.get(name));
        notes.push(name + ' was taken as ' + own + '.');
      }
    }
    const files = new Map();
    for (const [name, file] of used) files.set(name, new Uint8Array(await file.arrayBuffer()));
    if (ignored.length) notes.push('Not save slots, left out: ' + ignored.join(', '));
    sayChoice(waited, notes, { chosen: list.length, taken: used.size, ignored });
    await useFiles('files', files, null);
  }

  async function openFolder() {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ id: 'bmlevel', mode: 'readwrite' });
    } catch (error) {
      if (error.name !== 'AbortError') say('The folder could not be opened: ' + error.message);
      return;
    }
    if (folder.requestPermission && await folder.requestPermission({ mode: 'readwrite' }) !== 'granted') {
      say('Without the right to change the folder, the program cannot change the saves in it.');
      return;
    }
    const waited = await afterFolderWrites();
    const files = new Map();
    const directories = [];
    for await (const [name, handle] of folder.entries()) {
      if (!SLOT_NAME.test(name)) continue;
      if (handle.kind === 'file') files.set(name, new Uint8Array(await (await handle.getFile()).arrayBuffer()));
      else directories.push(name);  // listed as the program lists a folder of that name
    }
    showFileNotes([]);
    sayAll([waited, files.size ? '' : 'That folder holds no save files (SAVEGAM0.BM1 to SAVEGAM5.BM1).']);
    await useFiles('folder', files, folder, directories);
  }

  // ---- Input ----

  // Keys the screen keeps from the browser while it has the focus: the named
  // keys of the web translation (web_named_keys), as its test checks. Tab is
  // not one: the program takes none, and it moves the focus to the page's
  // controls and back.
  const TAKEN_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'Enter',
    'Escape', 'Backspace', 'PageUp', 'PageDown', 'Up', 'Down', 'Left', 'Right', 'Esc']);

  function selectionInScreen() {
    const selection = window.getSelection();
    return selection && !selection.isCollapsed && screen.contains(selection.anchorNode);
  }

  screen.addEventListener('keydown', (event) => {
    if (event.altKey || event.metaKey) return;
    const character = event.key.length === 1;
    if (!character && !TAKEN_KEYS.has(event.key)) return;
    // Ctrl-C over a selection of the screen copies it, as in a terminal.
    if (event.ctrlKey && event.key.toLowerCase() === 'c' && selectionInScreen()) return;
    if (event.ctrlKey && !(character && /[a-z]/i.test(event.key))) return;
    event.preventDefault();
    if (run) run.push({ type: 'key', key: event.key, ctrl: event.ctrlKey });
  });

  // A tap arrives as touch events, then the mouse events the browser makes
  // of it. Those are marked, so that the program's mouse pointer is not left
  // standing where the finger was.
  let touchedAt = -Infinity;
  const noteTouch = (event) => { touchedAt = event.timeStamp; };
  window.addEventListener('touchstart', noteTouch, { passive: true, capture: true });
  window.addEventListener('touchend', noteTouch, { passive: true, capture: true });
  const TOUCH_MOUSE_MS = 1000;  // how long after a touch its mouse events may come
  function fromTouch(event) {
    if (event.sourceCapabilities) return event.sourceCapabilities.firesTouchEvents;
    return event.timeStamp - touchedAt < TOUCH_MOUSE_MS;
  }

  function pointer(event, extra) {
    const box = screen.getBoundingClientRect();
    return Object.assign({ x: event.clientX, y: event.clientY, left: box.left, top: box.top,
      width: box.width, height: box.height, touch: fromTouch(event) }, extra);
  }
  let held = 0;  // buttons pressed on the screen and not yet released
  screen.addEventListener('mousemove', (event) => { if (run) run.push(pointer(event, { type: 'move' })); });
  screen.addEventListener('mousedown', (event) => {
    if (event.button !== 0 && event.button !== 2) return;
    const button = event.button === 2 ? 1 : 0;
    if (button === 1) event.preventDefault();
    held |= 1 << button;
    screen.focus({ preventScroll: true });
    if (run) run.push(pointer(event, { type: 'button', button, pressed: true }));
  });
  window.addEventListener('mouseup', (event) => {
    const button = event.button === 2 ? 1 : event.button === 0 ? 0 : -1;
    if (button < 0 || !(held & (1 << button))) return;
    held &= ~(1 << button);
    if (run) run.push(pointer(event, { type: 'button', button, pressed: false }));
  });
  screen.addEventListener('contextmenu', (event) => event.preventDefault());

  // The Escape key for a finger. Tapped, it gives the focus back to the
  // screen; taken from the keyboard, it keeps it.
  escapeKey.addEventListener('click', (event) => {
    if (run) run.push({ type: 'key', key: 'Escape', ctrl: false });
    if (event.detail > 0) screen.focus({ preventScroll: true });
  });

  // ---- The menu on screen as the page's own controls ----

  // A listbox named by the menu's title, an option for each item, the bar's
  // item selected (the web back end's JSON: serial, title, level, current,
  // items of words, key and enabled). Choosing an option is choosing its
  // item: the program is told which, as input, and takes it as it takes the
  // item's hot key. On a touch screen the options are big buttons under the
  // screen, or beside it on a short landscape one; at a desk they are hidden from sight and stay for screen
  // readers. The same menu with the bar moved keeps its options, so that a
  // screen reader's place in them stays.
  const menuBox = $('menu');
  let menuShown = null;
  function showMenu(menu) {
    if (!menu) {
      menuShown = null;
      menuBox.hidden = true;
      menuBox.replaceChildren();
      return;
    }
    const focusWasInside = menuBox.contains(document.activeElement);
    if (!menuShown || menuShown.serial !== menu.serial) {
      menuBox.setAttribute('aria-label', menu.title || 'Menu');
      // Items of many words (the slots' lines) take a row each.
      menuBox.classList.toggle('long', menu.items.some((item) => item.words.length > 24));
      menuBox.replaceChildren(...menu.items.map((item, index) => {
        const option = document.createElement('button');
        option.type = 'button';
        option.tabIndex = -1;
        option.setAttribute('role', 'option');
        option.id = 'menu-item-' + index;
        option.textContent = item.words;
        if (item.key) option.setAttribute('aria-keyshortcuts', item.key);
        if (!item.enabled) option.setAttribute('aria-disabled', 'true');
        option.addEventListener('click', () => chooseItem(menu.serial, index));
        return option;
      }));
      followMenuLevel(menu.level);
    }
    menuShown = menu;
    menuBox.hidden = false;
    menuBox.querySelectorAll('[role="option"]').forEach((option, index) => {
      option.setAttribute('aria-selected', index === menu.current ? 'true' : 'false');
    });
    // Beside the screen, the column of buttons scrolls to keep the bar's in sight.
    if (document.documentElement.classList.contains('aside')) {
      const selected = menuBox.querySelector('[aria-selected="true"]');
      if (selected) selected.scrollIntoView({ block: 'nearest' });
    }
    // The focus a screen reader had in the options follows the bar, into
    // the next menu too.
    if (focusWasInside) {
      const selected = menuBox.querySelector('[aria-selected="true"]');
      if (selected && selected !== document.activeElement) selected.focus({ preventScroll: true });
    }
  }
  // Keys on a focused option are the program's, as on the screen, but for
  // Enter and Space, which choose the focused option itself (its click).
  menuBox.addEventListener('keydown', (event) => {
    if (event.altKey || event.metaKey || event.ctrlKey || event.key === 'Enter' || event.key === ' ') return;
    if (event.key.length !== 1 && !TAKEN_KEYS.has(event.key)) return;
    event.preventDefault();
    if (run) run.push({ type: 'key', key: event.key, ctrl: false });
  });
  function chooseItem(serial, index) {
    if (run && menuShown && menuShown.serial === serial && menuShown.items[index].enabled) {
      run.push({ type: 'choose', serial, item: index });
    }
  }

  // ---- Back goes back: one history entry per menu level ----

  // Below the first menu (the list of saves), each menu level has a history
  // entry of its own, so that the browser's or the phone's Back leaves the
  // menu as Escape does, and leaves the page only from the list. Entries
  // above the level the program is at are dropped again (history.go),
  // whose own popstate is not a Back.
  let historyLevel = 0;
  let popsToIgnore = 0;
  function followMenuLevel(level) {
    while (historyLevel < level) {
      historyLevel += 1;
      history.pushState({ bmlevelMenu: historyLevel }, '');
    }
    if (level < historyLevel) {
      popsToIgnore += 1;
      history.go(level - historyLevel);
      historyLevel = level;
    }
  }
  window.addEventListener('popstate', (event) => {
    if (popsToIgnore > 0) {
      popsToIgnore -= 1;
      return;
    }
    const level = (event.state && event.state.bmlevelMenu) || 0;
    if (level > historyLevel) {
      // Forward again into a menu left: back to where the program is.
      popsToIgnore += 1;
      history.go(historyLevel - level);
      return;
    }
    historyLevel = level;
    if (run && !run.ended) run.push({ type: 'key', key: 'Escape', ctrl: false });
  });

  // Why the program ended, said: the lines it printed (the credit, then the
  // reasons after it).
  function announceEnd() {
    const lines = after.textContent.split('\n').filter((line) => line.trim() !== '');
    announcer.textContent = lines.join(' ');
  }

  // ---- Controls ----

  if (typeof window.showDirectoryPicker === 'function') {
    $('open-folder').hidden = false;
    $('open-folder').addEventListener('click', openFolder);
  }
  $('saves').addEventListener('change', (event) => {
    // The list is taken before the input is cleared (so that the same files
    // can be chosen again), which empties it.
    const chosen = [...event.target.files];
    event.target.value = '';
    if (chosen.length) takeChosenFiles(chosen);
  });
  $('demo').addEventListener('click', () => {
    source = { kind: 'demo', files: new Map(), folder: null, directories: [] };
    showFileNotes([]);
    if (folderWrites.size === 0) say('');
    start({ demo: true });
  });
  // Again: the program on the files as they are now (patched ones too),
  // once the folder has the changes under way.
  $('again').addEventListener('click', async () => {
    await afterFolderWrites();
    start();
  });

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (event.dataTransfer && event.dataTransfer.files.length) takeChosenFiles([...event.dataTransfer.files]);
  });

  // ---- Scaling: the whole screen in the window, the controls below ----

  // The screen's size per pixel of font size, measured once while shown, at
  // a size large enough that glyphs rounded to whole pixels change it little.
  let perPixel = null;
  const STAGE_PADDING = 4;  // each side: room for the screen's focus outline
  const STAGE_GAP = 6;
  function setScreenSize(size, spacing) {
    screen.style.fontSize = size + 'px';
    screen.style.letterSpacing = spacing ? spacing + 'px' : '';
    return screen.getBoundingClientRect();
  }
  // Whether the browser shows the screen's font larger than it was asked
  // for (its minimum font size): the screen is then as wide as its letters
  // need, and scrolls sideways. Chromium's computed size says so; Firefox's
  // does not, but the row comes out far wider than that size makes it.
  function fontRaised(size, box) {
    return parseFloat(getComputedStyle(screen).fontSize) > size + 0.01 || box.width > 1.3 * perPixel.width * size + 1;
  }
  const rootFontSize = () => parseFloat(getComputedStyle(document.documentElement).fontSize);
  // The room the page's controls take under the screen: more with a larger
  // text size.
  function controlsRoom() {
    return 110 * rootFontSize() / 16;
  }
  // A touch screen wider than tall, where the screen across the whole width
  // would leave too little room under it for the menu's buttons (the list of
  // saves, one button a row), has them beside it instead: the screen at the
  // left (class "aside" on the root), made smaller to leave a column at least
  // this wide for the buttons and the rest of the page.
  const ASIDE_COLUMN_REM = 10;
  const ASIDE_MENU_ROWS = 6;
  function wantsAside(width, height) {
    if (!escapeKey.offsetParent || width <= height) return false;
    const screenHeight = width / perPixel.width * perPixel.height;
    const buttonRow = Math.max(44, 2.75 * rootFontSize()) + STAGE_GAP;
    return height - screenHeight - escapeKey.offsetHeight - STAGE_GAP < ASIDE_MENU_ROWS * buttonRow;
  }
  // The window's size from the root element, not innerWidth: on a phone the
  // layout viewport grows to content wider than the device, so a size taken
  // from innerWidth would keep a screen that once overflowed too wide.
  function fit() {
    const root = document.documentElement;
    if (!perPixel && !screen.hidden) {
      const natural = 200;
      const { width, height } = setScreenSize(natural, 0);
      if (width && height) perPixel = { width: width / natural, height: height / natural, font: document.fonts.check(SCREEN_FONT) };
    }
    if (!perPixel || screen.hidden) {
      root.classList.remove('aside');
      return;
    }
    const width = root.clientWidth - 2 * STAGE_PADDING;
    const height = root.clientHeight - 2 * STAGE_PADDING;
    // A screen whose letters the browser keeps larger than asked scrolls
    // sideways across the whole width, under which the buttons then go.
    const aside = wantsAside(width, height);
    if (!fitScreen(width, height, aside) && aside) fitScreen(width, height, false);
  }
  // The screen as large as the room left for it, the Escape key under it or
  // beside it; false if the browser shows its letters larger than that.
  function fitScreen(width, height, aside) {
    const root = document.documentElement;
    root.classList.toggle('aside', aside);
    let stageWidth = width;
    if (aside) stageWidth -= ASIDE_COLUMN_REM * rootFontSize() + STAGE_GAP;
    // The page's controls under the screen where the window is tall enough.
    const controls = !aside && height >= 560 ? Math.min(controlsRoom(), height / 3) : 0;
    const sizeFor = (room) => Math.min(room.width / perPixel.width, room.height / perPixel.height);
    let room = { width: stageWidth, height: height - controls };
    let side = false;
    if (escapeKey.offsetParent) {
      // The Escape key shown: under the screen or beside it, whichever
      // leaves the screen larger.
      const below = { width: stageWidth, height: height - controls - escapeKey.offsetHeight - STAGE_GAP };
      const beside = { width: stageWidth - escapeKey.offsetWidth - STAGE_GAP, height: height - controls };
      side = sizeFor(beside) > sizeFor(below);
      room = side ? beside : below;
    }
    stage.classList.toggle('side', side);
    sayWhereControlsAre(side, aside);
    room = { width: Math.max(room.width, 80), height: Math.max(room.height, 25) };
    // Where glyphs advance by whole pixels, the screen can come out wider
    // than its font size says: its letters then move closer together (never
    // apart, which would break the box lines), and a row that comes out
    // taller makes the font smaller.
    let size = Math.floor(sizeFor(room) * 100) / 100;
    let wide = false;
    for (let tries = 0; tries < 10 && size > 1; ++tries) {
      let box = setScreenSize(size, 0);
      wide = fontRaised(size, box);
      if (wide) break;
      if (box.width > room.width) box = setScreenSize(size, Math.floor((room.width - box.width) / 80 * 100) / 100 - 0.01);
      if (box.width <= room.width && box.height <= room.height) break;
      size = Math.max(Math.floor(Math.min(size * room.height / box.height, size - 0.05) * 100) / 100, 1);
    }
    stage.classList.toggle('wide', wide);
    // The column beside the screen starts where the screen's stage ends.
    if (aside) root.style.setProperty('--aside-left', stage.getBoundingClientRect().right + 'px');
    return !wide;
  }
  window.addEventListener('resize', fit);
  // The help's words for the Escape button and the menu's buttons follow
  // where the layout put them.
  function sayWhereControlsAre(escapeBeside, menuBeside) {
    $('escape-where').textContent = escapeBeside ? 'to the right of' : 'below';
    $('menu-where').textContent = menuBeside ? 'to the right of' : 'under';
  }
  // The first fit, a layout of the whole page, waits until the first run
  // has the code compiling and the program's script run, or until the first
  // animation frame (before the first paint), whichever comes first; the
  // fonts' ready promise, asked for before it, would lay the page out too.
  let fitted = false;
  function firstFit() {
    if (fitted) return;
    fitted = true;
    fit();
    // Measured again once the screen's font is there, unless it was.
    document.fonts.ready.then(() => {
      if (perPixel && perPixel.font) return;
      perPixel = null;
      fit();
    });
  }
  requestAnimationFrame(firstFit);

  start().catch((error) => say('The program could not start: ' + error.message));

  // ---- Offline: the site's files kept by its service worker ----

  // Registered once the page has loaded, so that the worker's fetching of
  // the site does not compete with the first screen. Browsers allow it on
  // HTTPS and localhost only; the page works the same without it.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('worker.js').then(watchForNewVersion)
        .catch((error) => console.warn('No offline use: ' + error.message));
    });
  }

  // A newer build of the site, fetched by the worker of that build, waits
  // until the player starts it: the status says so, and the button (once
  // the folder writes under way are done) or a reload of the page lets it
  // take over and loads the page anew. Only where a worker already runs
  // this page: the first one takes over by itself.
  function watchForNewVersion(registration) {
    const installed = (worker) => { if (navigator.serviceWorker.controller) offerNewVersion(worker); };
    if (registration.waiting && navigator.serviceWorker.controller && reloadedUntouched()) {
      startNewVersion(registration.waiting);
      return;
    }
    if (registration.waiting) installed(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      if (!worker) return;
      worker.addEventListener('statechange', () => { if (worker.state === 'installed') installed(worker); });
    });
  }

  let newVersion = null;
  function offerNewVersion(worker) {
    const first = !newVersion;
    newVersion = worker;
    const button = $('new-version');
    button.hidden = false;
    say('A new version of this page is ready: reload the page, or press "Start the new version" below, to start it. '
      + 'Until then this one goes on as it is.');
    if (!first) return;
    button.addEventListener('click', async () => {
      await afterFolderWrites();
      startNewVersion(newVersion);
    });
  }

  function startNewVersion(worker) {
    navigator.serviceWorker.addEventListener('controllerchange', () => window.location.reload(), { once: true });
    worker.postMessage('take over');
  }

  // The player reloaded the page (as the status asks) and has chosen no
  // files since: the new build may start at once, nothing is lost.
  function reloadedUntouched() {
    const [navigation] = performance.getEntriesByType('navigation');
    return navigation && navigation.type === 'reload' && source.kind === 'none';
  }
})();
