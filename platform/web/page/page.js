// The page around the game: the canvas at 4:3 with sharp pixels, the keys and clicks queued for
// the game, on phones the key row, taps and the phone's keyboard, the beep, the screen's text
// for screen readers, the lines the game leaves when it ends, the game folder kept in IndexedDB
// with its files to download and upload, and the offline copy (sw.js). The game itself
// (mudglider.js and .wasm) calls Module.web.
"use strict";

(function () {
  const kFrameWidth = 720;
  const kFrameHeight = 400;
  const kFolder = "/mudglider";
  // Modifier bits as the game reads them.
  const kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8;
  // Mouse report kinds as the game reads them.
  const kMove = 0, kPress = 1, kRelease = 2, kLeave = 3;
  // Ctrl with these stays the browser's: reload, new tab or window, close, quit.
  const kBrowserCtrlKeys = new Set(["r", "t", "n", "w", "q"]);
  // A press held this long on the screen is a right click.
  const kLongPressMs = 500;
  // A press that moves further than this (CSS pixels) is a drag, which does nothing.
  const kTapSlop = 12;
  // Uploads larger than this are no settings file or saved game (those hold a few hundred bytes).
  const kLargestUpload = 16 * 1024;
  // The screen has settled when nothing was drawn for this long: then it is read out.
  const kSettleMs = 400;

  const body = document.body;
  const canvas = document.getElementById("screen");
  const message = document.getElementById("message");
  const footer = document.querySelector("footer");
  const context = canvas.getContext("2d", { alpha: false });
  const keyRow = document.getElementById("keys");
  const typing = document.getElementById("typing");
  const screenTextBox = document.getElementById("screen-text");
  const announcer = document.getElementById("announce");
  const touchDevice = (window.matchMedia && matchMedia("(pointer: coarse)").matches) ||
                      navigator.maxTouchPoints > 0;

  let listening = false;
  let wake = null;        // resolves the game's wait
  let image = null;       // an ImageData over the game's frame, while its memory stays put
  let audio = null;
  let keyAwaitingDraw = false;

  // What a test or a curious player can read: the events in flight and a few counters.
  const web = {
    events: [],
    beeps: 0,
    draws: 0,
    firstDrawAt: -1,   // performance.now() of the first picture on the canvas
    lastKeyAt: -1,     // the time stamp of the last key press queued
    lastDrawAt: -1,    // performance.now() of the last picture put on the canvas
    keyToDraw: -1,     // milliseconds from the last key press to the next picture
    storageProblem: "",  // why IndexedDB's copy of the game folder could not be read
    syncs: 0,            // writes of the game folder to IndexedDB, and refusals
    syncFailures: 0,
    ended: false,
    exitStatus: -1,
    lineKind: 0,         // what the game is reading: 0 keys, 1 a line of text, 2 a number
    memoryOnly: false,   // the game folder is kept in memory only, for this visit
    tabId: 0,
    waiting: false,      // the game is in a wait for input (not inside a save)
    announced: [],       // what was read out to screen readers, for tests
    persisted: null,     // whether the browser keeps the site's storage for good

    open() {
      listen(true);
      canvas.focus();
    },

    close() {
      listen(false);
      body.classList.add("ended");
    },

    draw(heap, pointer, x, y, width, height) {
      if (image === null || image.data.buffer !== heap.buffer || image.pointer !== pointer) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, kFrameWidth * kFrameHeight * 4),
                              kFrameWidth, kFrameHeight);
        image.pointer = pointer;
      }
      context.putImageData(image, 0, 0, x, y, width, height);
      web.draws++;
      web.lastDrawAt = performance.now();
      if (keyAwaitingDraw) {
        web.keyToDraw = web.lastDrawAt - web.lastKeyAt;
        keyAwaitingDraw = false;
      }
      if (web.firstDrawAt < 0) {
        web.firstDrawAt = web.lastDrawAt;
        setTimeout(keepOfflineCopy, 0);
      }
    },

    wait(milliseconds) {
      if (web.events.length > 0 || milliseconds === 0) return Promise.resolve();
      web.waiting = true;
      runWhileWaiting();
      return new Promise((resolve) => {
        const timer = milliseconds > 0 ? setTimeout(done, milliseconds) : 0;
        function done() {
          clearTimeout(timer);
          wake = null;
          web.waiting = false;
          resolve();
        }
        wake = done;
      });
    },

    // The game reads a typed line (1 a text, 2 a number) or has stopped reading one (0).
    readingLine(kind) {
      web.lineKind = kind;
      lineTyped = "";
      typing.value = "";
      if (kind !== 0) {
        typing.inputMode = kind === 2 ? "numeric" : "text";
        typing.autocapitalize = kind === 2 ? "off" : "characters";
        if (touchDevice) typing.focus({ preventScroll: true });
        promptPending = true;
      } else if (document.activeElement === typing) {
        typing.blur();
        if (!touchDevice) canvas.focus({ preventScroll: true });
      }
    },

    // The screen's text changed (a pointer to its UTF-8 in the game's memory, valid until the
    // next change): the text element and the read-out follow once the screen settles.
    screenText(pointer) {
      textPointer = pointer;
      clearTimeout(settleTimer);
      settleTimer = setTimeout(screenSettled, kSettleMs);
    },

    // Keeps the game folder's changes: 0 when they are kept, 1 when refused.
    async sync() {
      const result = await storeFolder();
      if (result === 0) web.syncs++;
      else web.syncFailures++;
      return result;
    },

    // A short square wave, as the PC's speaker gave it; silent where the page may not sound.
    beep() {
      web.beeps++;
      try {
        if (audio === null) audio = new AudioContext();
        if (audio.state === "suspended") audio.resume();
        const tone = audio.createOscillator();
        const volume = audio.createGain();
        tone.type = "square";
        tone.frequency.value = 800;
        volume.gain.value = 0.08;
        tone.connect(volume).connect(audio.destination);
        const start = audio.currentTime;
        tone.start(start);
        tone.stop(start + 0.2);
      } catch (error) {
        // no sound device: the beep is silent
      }
    },
  };

  function queue(event) {
    web.events.push(event);
    if (wake !== null) wake();
  }

  function queueKey(key, code) {
    web.lastKeyAt = performance.now();
    keyAwaitingDraw = true;
    queue({ type: "key", code: code || "", key: key, modifiers: 0 });
  }

  // Steps that must not run inside a save (they read or write the game folder), run at the
  // game's next wait for input.
  const whileWaiting = [];
  function whenWaiting(step) {
    return new Promise((resolve, reject) => {
      whileWaiting.push(() => Promise.resolve().then(step).then(resolve, reject));
      if (web.waiting) runWhileWaiting();
    });
  }
  function runWhileWaiting() {
    while (web.waiting && whileWaiting.length > 0) whileWaiting.shift()();
  }

  function modifiers(event) {
    return (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) |
           (event.altKey ? kAlt : 0) | (event.metaKey ? kMeta : 0);
  }

  // Which key presses the browser keeps: the system's (Meta), Ctrl+R, T, N, W and Q, and the
  // modifiers on their own. Every other key is the game's, Tab, Backspace and the F-keys too.
  function browserKeeps(event) {
    if (event.metaKey) return true;
    if (event.ctrlKey && !event.altKey && kBrowserCtrlKeys.has(event.key.toLowerCase())) return true;
    return ["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock", "NumLock"].includes(event.key);
  }

  // Keys are the game's while its screen, its typing field or nothing else has the focus; the
  // footer's links and the dialogs keep theirs, so a keyboard can leave the game: Ctrl+F6 moves
  // the focus from the screen to the footer.
  function keysAreTheGames(event) {
    const focused = document.activeElement;
    if (document.querySelector("dialog[open]")) return false;
    return focused === null || focused === document.body || focused === canvas || focused === typing;
  }

  function onKeyDown(event) {
    // A phone's keyboard sends "Unidentified" keys: what it types arrives as the field's input.
    if (event.isComposing || event.key === "Unidentified" || event.keyCode === 229) return;
    if (browserKeeps(event) || !keysAreTheGames(event)) return;
    event.preventDefault();
    if (event.ctrlKey && event.key === "F6") {
      footer.querySelector("button, a")?.focus();
      return;
    }
    if (event.target === typing && (event.key === "Enter" || event.key === "Escape")) {
      lineTyped = "";
      typing.value = "";
    }
    if (event.altKey && event.key === "Enter") {
      toggleFullScreen();
      return;
    }
    web.lastKeyAt = event.timeStamp;
    keyAwaitingDraw = true;
    queue({ type: "key", code: event.code, key: event.key, modifiers: modifiers(event) });
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  // A point of the page in the picture's pixels (outside the picture when off the canvas).
  function mouse(kind, event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * kFrameWidth / box.width);
    const y = Math.floor((event.clientY - box.top) * kFrameHeight / box.height);
    queue({ type: "mouse", kind: kind, button: event.button || 0, buttons: event.buttons || 0, x: x, y: y });
  }

  function onMouseDown(event) {
    event.preventDefault();
    canvas.focus({ preventScroll: true });
    mouse(kPress, event);
  }
  function onMouseUp(event) { mouse(kRelease, event); }
  function onMouseMove(event) { mouse(kMove, event); }
  function onMouseLeave(event) {
    // A button held while leaving goes on being followed through the window's moves.
    queue({ type: "mouse", kind: kLeave, button: 0, buttons: 0, x: -1, y: -1 });
  }
  function onContextMenu(event) { event.preventDefault(); }

  // Touch: a tap on the screen is a left click on its cell, a long press a right click; a drag
  // does nothing. Their mouse events that would follow are not sent (the press is cancelled).
  let press = null;  // the touch held on the screen: {id, x, y, timer, right}
  function touchReport(kind, button, point) {
    mouse(kind, { clientX: point.x, clientY: point.y, button: button, buttons: 0 });
  }
  function onPointerDown(event) {
    if (event.pointerType === "mouse") return;
    event.preventDefault();
    if (press !== null) return;  // a second finger
    const point = { x: event.clientX, y: event.clientY };
    press = { id: event.pointerId, point: point, right: false, timer: 0 };
    press.timer = setTimeout(() => {
      if (press === null) return;
      press.right = true;
      touchReport(kPress, 2, press.point);
    }, kLongPressMs);
    // While a line is read, a tap also brings the phone's keyboard back.
    if (web.lineKind !== 0) typing.focus({ preventScroll: true });
  }
  function onPointerMove(event) {
    if (press === null || event.pointerId !== press.id || press.right) return;
    if (Math.hypot(event.clientX - press.point.x, event.clientY - press.point.y) > kTapSlop) {
      clearTimeout(press.timer);
      press = null;
    }
  }
  function onPointerUp(event) {
    if (press === null || event.pointerId !== press.id) return;
    event.preventDefault();
    clearTimeout(press.timer);
    if (event.type === "pointerup" || press.right) {
      const button = press.right ? 2 : 0;
      if (!press.right) touchReport(kPress, 0, press.point);
      touchReport(kRelease, button, press.point);
      queue({ type: "mouse", kind: kLeave, button: 0, buttons: 0, x: -1, y: -1 });
    }
    press = null;
  }

  // The key row: each button gives its key; the focus stays where it was (the typing field,
  // with the phone's keyboard up).
  function onKeyButton(event) {
    const button = event.target.closest("button");
    if (!button) return;
    event.preventDefault();
    if (button.id === "full-screen") {
      toggleFullScreen();
      return;
    }
    const key = button.dataset.key;
    if (key === "Enter" || key === "Escape") {
      lineTyped = "";
      typing.value = "";
    }
    queueKey(key, key);
  }

  // What the phone's keyboard typed into the field, as the keys the game takes: the change
  // from what the field held before (a keyboard may replace a word it typed: Backspaces first).
  let lineTyped = "";
  function onTyped() {
    const now = typing.value;
    let same = 0;
    while (same < lineTyped.length && same < now.length && lineTyped[same] === now[same]) same++;
    for (let i = same; i < lineTyped.length; i++) queueKey("Backspace", "Backspace");
    for (const character of now.substring(same)) {
      if (character === "\n" || character === "\r") queueKey("Enter", "Enter");
      else queueKey(character, "");
    }
    lineTyped = now;
  }
  // Backspace on an empty field changes nothing in it: the game still hears it.
  function onBeforeInput(event) {
    if (event.inputType === "deleteContentBackward" && typing.value === "") {
      event.preventDefault();
      queueKey("Backspace", "Backspace");
    } else if (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") {
      event.preventDefault();
      lineTyped = "";
      typing.value = "";
      queueKey("Enter", "Enter");
    }
  }

  function listen(on) {
    if (on === listening) return;
    listening = on;
    const change = on ? "addEventListener" : "removeEventListener";
    window[change]("keydown", onKeyDown);
    canvas[change]("pointerdown", onPointerDown);
    window[change]("pointermove", onPointerMove);
    window[change]("pointerup", onPointerUp);
    window[change]("pointercancel", onPointerUp);
    keyRow[change]("pointerdown", onKeyButton);
    typing[change]("input", onTyped);
    typing[change]("beforeinput", onBeforeInput);
    canvas[change]("mousedown", onMouseDown);
    window[change]("mouseup", onMouseUp);
    window[change]("mousemove", onMouseMove);
    canvas[change]("mouseleave", onMouseLeave);
    canvas[change]("contextmenu", onContextMenu);
  }

  // The largest 4:3 box the window has room for above the footer (and beside or above the key
  // row on a touch device: beside it when the window is wider than tall), in whole device pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const landscape = window.innerWidth > window.innerHeight;
    body.classList.toggle("landscape", landscape);
    const keysWidth = touchDevice && landscape ? keyRow.offsetWidth : 0;
    const keysHeight = touchDevice && !landscape ? keyRow.offsetHeight : 0;
    const roomWidth = Math.max(0, window.innerWidth - keysWidth);
    const roomHeight = Math.max(0, window.innerHeight - footer.offsetHeight - keysHeight);
    let width = Math.min(roomWidth, roomHeight * 4 / 3);
    width = Math.floor(width * ratio / 4) * 4 / ratio;
    canvas.style.width = width + "px";
    canvas.style.height = (width * 3 / 4) + "px";
  }
  if (touchDevice) body.classList.add("touch");
  window.addEventListener("resize", fit);
  fit();
  // iOS zooms on a pinch whatever the viewport says.
  document.addEventListener("gesturestart", (event) => event.preventDefault());
  document.addEventListener("dblclick", (event) => event.preventDefault());

  // The screen's text for screen readers, and what changed read out once the screen settles
  // (a prompt, a message box, whose turn it is, the winner), never the frames of a race.
  let textPointer = 0;
  let settleTimer = 0;
  let promptPending = false;
  let rowsShown = [];
  function screenSettled() {
    if (!textPointer) return;
    const rows = UTF8ToString(textPointer).split("\n").slice(0, 25);
    if (screenTextBox.childElementCount !== 25) {
      screenTextBox.textContent = "";
      for (let i = 0; i < 25; i++) screenTextBox.appendChild(document.createElement("div"));
    }
    rows.forEach((row, i) => {
      const line = screenTextBox.children[i];
      if (line.textContent !== row) line.textContent = row;
    });
    const changed = rows.map((row, i) => i).filter((i) => rows[i] !== rowsShown[i]);
    const scene = web.scene;
    const cursorRow = scene && scene.cursorShape !== 0 ? scene.cursorRow - 1 : -1;
    let news;
    if (changed.length === 0 && !promptPending) return;
    if (changed.length > 12) {
      // A new screen: its title, and the rows that ask or tell something now.
      news = [0, ...changed.filter((i) => i === cursorRow || /TURN|Wins|\?/.test(rows[i]) && i > 0)];
    } else {
      news = changed;
    }
    if (promptPending && cursorRow >= 0 && !news.includes(cursorRow)) news.push(cursorRow);
    promptPending = false;
    rowsShown = rows;
    const words = news.map((i) => rows[i].replace(/[\u2500-\u259f\u25a0-\u25ff]+/g, " ")
                                        .replace(/\s+/g, " ").trim())
                      .filter((text) => /[A-Za-z0-9]/.test(text));
    if (words.length === 0) return;
    const said = words.slice(0, 8).join(". ");
    announcer.textContent = said;
    web.announced.push(said);
    if (web.announced.length > 50) web.announced.shift();
  }

  // The lines the game writes (the farewell, the missing-file message, errors) go on the page.
  function show(text) {
    console.log(text);
    message.textContent += text + "\n";
  }

  // The footer's note on where the settings and saved games are kept.
  function showFooter() {
    const keeping = document.getElementById("keeping");
    if (web.memoryOnly) {
      keeping.textContent = "This browser keeps nothing for this page (" + web.storageProblem +
                            "): you can play and save, but nothing is kept after this tab closes";
    } else if (web.persisted === true) {
      keeping.textContent = "Settings and saved games stay in this browser (kept for good: persistent storage granted)";
    } else {
      keeping.textContent = "Settings and saved games stay in this browser (persistent storage not granted: " +
                            "it may clear them when space runs low; download them to keep a copy)";
    }
  }

  // Asks the browser to keep the site's storage for good (it decides, or asks the player).
  async function askForPersistence() {
    if (!navigator.storage || !navigator.storage.persist) return;
    try {
      web.persisted = (await navigator.storage.persisted()) || (await navigator.storage.persist());
    } catch (error) {
      web.persisted = false;
    }
    showFooter();
  }

  // Your files: each settings file and saved game of the game folder to download, and files
  // to upload into it. An upload is taken only when the game reads it whole as what its name
  // says (GLID.CFG settings, NAME.GL! a saved game), under the name the game gives it (upper
  // case: "derby.gl!" becomes DERBY.GL!); a name already there is replaced only when the player
  // says so.
  const filesDialog = document.getElementById("files-dialog");
  const uploadResult = document.getElementById("upload-result");
  const uploadInput = document.getElementById("upload-file");

  function gameFiles() {
    try {
      return FS.readdir(kFolder).filter((name) => name === "GLID.CFG" || /\.GL!$/i.test(name)).sort();
    } catch (error) {
      return [];
    }
  }

  function listFiles() {
    const list = document.getElementById("file-list");
    list.textContent = "";
    for (const name of gameFiles()) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.textContent = name;
      link.download = name;
      link.href = URL.createObjectURL(new Blob([FS.readFile(kFolder + "/" + name)], { type: "application/octet-stream" }));
      item.appendChild(link);
      list.appendChild(item);
    }
    if (!list.firstChild) list.textContent = "No files yet.";
  }

  // The name an uploaded file takes in the game folder, or "" when the game could not use it.
  function uploadName(name) {
    const upper = name.replace(/[a-z]/g, (c) => c.toUpperCase());
    if (upper === "GLID.CFG") return upper;
    const match = /^(.{1,8})\.GL!$/.exec(upper);
    if (!match || /[\/\\\x00-\x1f]/.test(match[1])) return "";
    return upper;
  }

  // Whether the game reads the bytes whole as settings or as a saved game, by its own readers.
  function readable(bytes, asSettings) {
    const path = "/upload-check";
    FS.writeFile(path, bytes);
    const pathText = allocateUTF8(path);
    try {
      return Module._web_readable_game_file(pathText, asSettings ? 1 : 0) === 1;
    } finally {
      Module._free(pathText);
      FS.unlink(path);
    }
  }

  async function upload(files) {
    const said = [];
    for (const file of files) {
      const name = uploadName(file.name);
      if (!name) {
        said.push(`${file.name}: refused, not a name the game uses (GLID.CFG, or up to 8 characters and .GL!)`);
        continue;
      }
      if (file.size > kLargestUpload) {
        said.push(`${file.name}: refused, ${file.size} bytes is far too large for a settings file or a saved game`);
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      const outcome = await whenWaiting(async () => {
        if (!readable(bytes, name === "GLID.CFG")) {
          return `${file.name}: refused, not ${name === "GLID.CFG" ? "a settings file" : "a saved game"} the game can read`;
        }
        const existing = gameFiles().find((other) => other.toUpperCase() === name);
        if (existing && !window.confirm(`${existing} is already here. Replace it with the uploaded ${file.name}?`)) {
          return `${file.name}: not taken, ${existing} kept as it was`;
        }
        if (existing && existing !== name) FS.unlink(kFolder + "/" + existing);
        FS.writeFile(kFolder + "/" + name, bytes);
        if ((await storeFolder()) !== 0) return `${file.name}: taken for this visit, but the browser refused to keep it`;
        return `${file.name}: taken as ${name}` + (name === "GLID.CFG" ? " (its settings apply from the next visit)" : "");
      });
      said.push(outcome);
    }
    uploadResult.textContent = said.join(". ") + ".";
    listFiles();
  }

  // A dialog opened by a click gives the focus back to the game when it closes; one opened
  // from the keyboard gives it back to its button, as dialogs do.
  let openedByPointer = false;
  function openDialog(dialog, event) {
    openedByPointer = event.detail > 0;
    dialog.showModal();
  }
  function onDialogClosed() {
    if (!openedByPointer || web.ended) return;
    setTimeout(() => (web.lineKind !== 0 && touchDevice ? typing : canvas).focus({ preventScroll: true }), 0);
  }

  document.getElementById("files").addEventListener("click", (event) => {
    listFiles();
    uploadResult.textContent = "";
    openDialog(filesDialog, event);
  });
  document.getElementById("upload").addEventListener("click", () => uploadInput.click());
  uploadInput.addEventListener("change", () => {
    const chosen = [...uploadInput.files];
    uploadInput.value = "";
    upload(chosen).catch((error) => { uploadResult.textContent = "The upload failed: " + error; });
  });

  const licencesDialog = document.getElementById("licences-dialog");
  filesDialog.addEventListener("close", onDialogClosed);
  licencesDialog.addEventListener("close", onDialogClosed);
  document.getElementById("licences").addEventListener("click", (event) => {
    openDialog(licencesDialog, event);
    fetch("licences.txt").then((response) => response.ok ? response.text() : Promise.reject(response.status))
      .then((text) => { document.getElementById("licence-text").textContent = text; },
            () => { document.getElementById("licence-text").textContent = "The licences could not be loaded."; });
  });

  function end(text) {
    listen(false);
    web.ended = true;
    if (text) show(text);
    body.classList.add("ended");
    document.getElementById("hint").textContent = "Reload the page to play again";
  }

  // The game folder, given to the game with --dir, lives in memory while the game runs and is
  // kept in IndexedDB file by file (the database and records emscripten's IDBFS used, so the
  // saves of earlier visits are found): each write stores the files this tab changed and
  // removes from storage only the files this tab itself removed, never the folder as the tab
  // saw it. A tab tells the others when it stores; they read the changed files again. Where the
  // browser keeps nothing for the site, the game plays in memory for the visit.
  const kDatabase = kFolder;
  const kStore = "FILE_DATA";
  const kDatabaseVersion = 21;
  const kTabLockPrefix = "mudglider-tab-";
  const storage = {
    db: null,             // the open database, or null: the folder is kept in memory only
    known: new Map(),     // file name -> its bytes as this tab last stored or read them
    channel: null,
    work: Promise.resolve(),  // storage steps run one after another
  };

  // The temporary file of a save, .mudglider-ID-COUNT-STAMP.tmp: the id of the tab writing it.
  function temporaryOwner(name) {
    const match = /^\.mudglider-(\d+)-.*\.tmp$/.exec(name);
    return match ? match[1] : null;
  }

  function serially(step) {
    const run = storage.work.then(step);
    storage.work = run.catch(() => {});
    return run;
  }

  function openDatabase() {
    return new Promise((resolve, reject) => {
      let factory;
      try {
        factory = window.indexedDB;
      } catch (error) {
        reject(error);
        return;
      }
      if (!factory) {
        reject(new Error("this browser has no IndexedDB"));
        return;
      }
      const request = factory.open(kDatabase, kDatabaseVersion);
      request.onupgradeneeded = () => {
        const db = request.result;
        const store = db.objectStoreNames.contains(kStore)
          ? request.transaction.objectStore(kStore) : db.createObjectStore(kStore);
        if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = (event) => {
        event.preventDefault?.();
        reject(request.error || new Error("IndexedDB refused"));
      };
      request.onblocked = () => reject(new Error("IndexedDB is held by an older page"));
    });
  }

  function transactionDone(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onerror = (event) => { event.preventDefault?.(); };
      transaction.onabort = () => reject(transaction.error || new Error("the write was refused"));
    });
  }

  // Every file of the game folder in storage: name -> record ({timestamp, mode, contents}).
  async function storedFiles() {
    const transaction = storage.db.transaction([kStore], "readonly");
    const store = transaction.objectStore(kStore);
    const files = new Map();
    const prefix = kFolder + "/";
    await new Promise((resolve, reject) => {
      const request = store.openCursor(IDBKeyRange.bound(prefix, prefix + "\uffff"));
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) {
          resolve();
          return;
        }
        const name = String(cursor.key).substring(prefix.length);
        if (!name.includes("/") && cursor.value && cursor.value.contents) files.set(name, cursor.value);
        cursor.continue();
      };
      request.onerror = () => reject(request.error);
    });
    return files;
  }

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  function localFiles() {
    const files = new Map();
    for (const name of FS.readdir(kFolder)) {
      if (name === "." || name === "..") continue;
      const path = kFolder + "/" + name;
      if (FS.isFile(FS.stat(path).mode)) files.set(name, FS.readFile(path));
    }
    return files;
  }

  // Brings the stored files into this tab's folder: new and changed ones written, those another
  // tab removed (that this tab had seen) removed. Temporary files stay in storage only.
  function readStoredFolder() {
    return serially(async () => {
      if (!storage.db) return;
      const stored = await storedFiles();
      for (const [name, record] of stored) {
        if (temporaryOwner(name) !== null) continue;
        const bytes = new Uint8Array(record.contents);
        if (sameBytes(storage.known.get(name), bytes)) continue;
        FS.writeFile(kFolder + "/" + name, bytes);
        storage.known.set(name, bytes);
      }
      for (const name of [...storage.known.keys()]) {
        if (stored.has(name)) continue;
        try {
          FS.unlink(kFolder + "/" + name);
        } catch (error) {
          // already gone here
        }
        storage.known.delete(name);
      }
    });
  }

  // Stores what this tab changed in its folder since it last stored or read it: 0 when kept
  // (or when the folder is kept in memory only), 1 when the browser refused.
  function storeFolder() {
    return serially(async () => {
      if (!storage.db) return 0;
      const local = localFiles();
      const changed = [...local].filter(([name, bytes]) => !sameBytes(storage.known.get(name), bytes));
      const removed = [...storage.known.keys()].filter((name) => !local.has(name));
      if (changed.length === 0 && removed.length === 0) return 0;
      try {
        const transaction = storage.db.transaction([kStore], "readwrite");
        const store = transaction.objectStore(kStore);
        for (const [name, bytes] of changed) {
          const path = kFolder + "/" + name;
          const info = FS.stat(path);
          store.put({ timestamp: new Date(info.mtime), mode: info.mode, contents: bytes }, path);
        }
        for (const name of removed) store.delete(kFolder + "/" + name);
        await transactionDone(transaction);
      } catch (error) {
        console.error("The game folder could not be kept in IndexedDB:", error);
        return 1;
      }
      for (const [name, bytes] of changed) storage.known.set(name, bytes);
      for (const name of removed) storage.known.delete(name);
      storage.channel?.postMessage("stored");
      return 0;
    });
  }

  // Removes the temporary files of saves that tabs closed in the middle of: each open tab
  // holds a lock named by its id for as long as it is open, so a file whose tab holds no lock
  // is left behind. Without the locks nothing can be told apart, and nothing is removed.
  async function removeAbandonedSaves() {
    if (!storage.db || !navigator.locks) return;
    const held = new Set(((await navigator.locks.query()).held || []).map((lock) => lock.name));
    const stored = await storedFiles();
    const abandoned = [...stored.keys()].filter((name) => {
      const owner = temporaryOwner(name);
      return owner !== null && !held.has(kTabLockPrefix + owner);
    });
    if (abandoned.length === 0) return;
    const transaction = storage.db.transaction([kStore], "readwrite");
    for (const name of abandoned) transaction.objectStore(kStore).delete(kFolder + "/" + name);
    await transactionDone(transaction);
  }

  // This tab's id, and its lock held until the tab closes.
  async function takeTabId() {
    const held = navigator.locks
      ? new Set(((await navigator.locks.query()).held || []).map((lock) => lock.name)) : new Set();
    let id;
    do {
      id = 100 + Math.floor(Math.random() * 2000000000);
    } while (held.has(kTabLockPrefix + id));
    web.tabId = id;
    if (!navigator.locks) return;
    await new Promise((granted) => {
      navigator.locks.request(kTabLockPrefix + id, () => {
        granted();
        return new Promise(() => {});  // held for the tab's life
      }).catch(granted);
    });
  }

  async function prepareFolder() {
    FS.mkdir(kFolder);
    await takeTabId();
    try {
      storage.db = await openDatabase();
    } catch (error) {
      storage.db = null;
      web.storageProblem = String(error && error.message || error);
    }
    if (storage.db) {
      try {
        await removeAbandonedSaves();
        await readStoredFolder();
        if (typeof BroadcastChannel === "function") {
          storage.channel = new BroadcastChannel("mudglider-folder");
          storage.channel.onmessage = () => readStoredFolder().catch(() => {});
        }
        document.addEventListener("visibilitychange", () => {
          if (document.visibilityState === "visible") readStoredFolder().catch(() => {});
        });
      } catch (error) {
        storage.db = null;
        web.storageProblem = String(error && error.message || error);
      }
    }
    web.memoryOnly = storage.db === null;
    showFooter();
  }

  function mountFolder() {
    Module.addRunDependency("game folder");
    prepareFolder().finally(() => Module.removeRunDependency("game folder"));
  }

  // The game's main() runs until the game ends, suspended at every wait; its status comes back
  // once it returns, however many waits later.
  function runGame() {
    const words = ["mudglider", "--dir", kFolder];
    const argv = Module._malloc(4 * (words.length + 1));
    words.forEach((word, i) => { HEAP32[(argv >> 2) + i] = allocateUTF8(word); });
    HEAP32[(argv >> 2) + words.length] = 0;
    Promise.resolve(ccall("main", "number", ["number", "number"], [words.length, argv], { async: true }))
      .then((status) => {
        web.exitStatus = status;
        end("");
      }, (error) => end("The game stopped: " + error));
  }

  window.Module = {
    web: web,
    print: show,
    printErr: show,
    preRun: [mountFolder],
    onRuntimeInitialized: runGame,
    onExit(status) {
      web.exitStatus = status;
      end("");
    },
    onAbort(what) {
      end("The game stopped: " + what);
    },
  };

  // The game's data (the screen images and the console font) is fetched here, so that a page
  // that cannot have it says so in words; the game's code follows once it is in.
  function loadGame() {
    const dataUrl = new URL("mudglider.data", document.baseURI).href;
    fetch(dataUrl, { credentials: "same-origin" })
      .then((response) => {
        if (!response.ok) throw new Error(response.status + " " + response.statusText);
        return response.arrayBuffer();
      })
      .then((data) => {
        window.Module.getPreloadedPackage = () => data;
        const script = document.createElement("script");
        script.src = "mudglider.js";
        script.onerror = () => end("The game's code could not be loaded from " + script.src + ".");
        document.body.appendChild(script);
      }, (error) => {
        end("The game's data (its screen images and font) could not be loaded from " + dataUrl +
            " (" + (error && error.message || error) + "). Reload the page to try again.");
      });
  }
  loadGame();
  if (touchDevice) {
    document.getElementById("hint").textContent =
      "Tap a line or a box; a long press lowers a setting";
  }
  askForPersistence();

  // The offline copy: the service worker keeps the page's files (sw.js, one versioned cache).
  // It is registered once the first screen is up, so that filling its cache does not share the
  // network with the page's own first load.
  function keepOfflineCopy() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("sw.js").catch((error) => console.log("No offline copy:", error));
  }

  window.addEventListener("error", (event) => {
    if (!web.ended) end("The game stopped: " + (event.message || "an error in the page"));
  });
})();
