// The page around the game: the canvas at 4:3 with sharp pixels, the keys and clicks queued for
// the game, the beep, the lines the game leaves when it ends, and the game folder kept in
// IndexedDB. The game itself (mudglider.js and .wasm) calls Module.web.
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

  const body = document.body;
  const canvas = document.getElementById("screen");
  const message = document.getElementById("message");
  const footer = document.querySelector("footer");
  const context = canvas.getContext("2d", { alpha: false });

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
      if (web.firstDrawAt < 0) web.firstDrawAt = web.lastDrawAt;
    },

    wait(milliseconds) {
      if (web.events.length > 0 || milliseconds === 0) return Promise.resolve();
      return new Promise((resolve) => {
        const timer = milliseconds > 0 ? setTimeout(done, milliseconds) : 0;
        function done() {
          clearTimeout(timer);
          wake = null;
          resolve();
        }
        wake = done;
      });
    },

    // Writes the game folder's changes to IndexedDB: 0 when they are kept, 1 when refused.
    sync() {
      return new Promise((resolve) => {
        FS.syncfs(false, (error) => {
          if (error) {
            web.syncFailures++;
            console.error("The game folder could not be kept in IndexedDB:", error);
          } else {
            web.syncs++;
          }
          resolve(error ? 1 : 0);
        });
      });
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

  function onKeyDown(event) {
    if (event.isComposing || browserKeeps(event)) return;
    event.preventDefault();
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
    canvas.focus();
    mouse(kPress, event);
  }
  function onMouseUp(event) { mouse(kRelease, event); }
  function onMouseMove(event) { mouse(kMove, event); }
  function onMouseLeave(event) {
    // A button held while leaving goes on being followed through the window's moves.
    queue({ type: "mouse", kind: kLeave, button: 0, buttons: 0, x: -1, y: -1 });
  }
  function onContextMenu(event) { event.preventDefault(); }

  function listen(on) {
    if (on === listening) return;
    listening = on;
    const change = on ? "addEventListener" : "removeEventListener";
    window[change]("keydown", onKeyDown);
    canvas[change]("mousedown", onMouseDown);
    window[change]("mouseup", onMouseUp);
    window[change]("mousemove", onMouseMove);
    canvas[change]("mouseleave", onMouseLeave);
    canvas[change]("contextmenu", onContextMenu);
  }

  // The largest 4:3 box the window has room for above the footer, in whole device pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = window.innerWidth;
    const roomHeight = Math.max(0, window.innerHeight - footer.offsetHeight);
    let width = Math.min(roomWidth, roomHeight * 4 / 3);
    width = Math.floor(width * ratio / 4) * 4 / ratio;
    canvas.style.width = width + "px";
    canvas.style.height = (width * 3 / 4) + "px";
  }
  window.addEventListener("resize", fit);
  fit();

  // The lines the game writes (the farewell, the missing-file message, errors) go on the page.
  function show(text) {
    console.log(text);
    message.textContent += text + "\n";
  }

  function end(text) {
    listen(false);
    web.ended = true;
    if (text) show(text);
    body.classList.add("ended");
    footer.textContent = "Reload the page to play again \u00b7 Settings and saved games stay in " +
                         "this browser (IndexedDB)";
  }

  // The game folder, given to the game with --dir, is kept in IndexedDB: its copy of the
  // settings and saved games is read before the game starts. The screen images come with the
  // page (/data), where the game looks for installed images.
  function mountFolder() {
    FS.mkdir(kFolder);
    FS.mount(IDBFS, {}, kFolder);
    Module.addRunDependency("game folder");
    FS.syncfs(true, (error) => {
      if (error) {
        // The game goes on in memory; its first write to the folder will say it cannot keep it.
        web.storageProblem = String(error);
        footer.textContent = "This browser keeps no files for this page (IndexedDB: " +
                             web.storageProblem + "): settings and saved games cannot be kept";
      }
      Module.removeRunDependency("game folder");
    });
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

  window.addEventListener("error", (event) => {
    if (!web.ended) end("The game stopped: " + (event.message || "an error in the page"));
  });
})();
