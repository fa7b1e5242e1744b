// The page around the game: the canvas at 4:3 with sharp pixels, the beep, the lines the game
// leaves when it ends, the footer, the offline copy (sw.js), and the program the page is told to
// load (its meta mudglider-program, with the data named by mudglider-data fetched first when
// there is one). The program (the game's mudglider.js and .wasm, or a network table's client)
// calls Module.web. Its parts: page_input.js (keys, taps, the key pad and the phone's
// keyboard; page_taps.js where a tap lands), page_text.js (the screen's text and the game's
// announcements for screen readers), page_caller.js (the race caller's line and voice),
// page_files.js (the files and licences dialogs) and page_folder.js (the game folder kept in
// IndexedDB).
import { kFolder, mountFolder, storeFolder } from "./page_folder.js";
import { startFilesDialogs } from "./page_files.js";
import {
  followLine, gameFocus, listen, startInput, takeKeyAwaitingDraw, touchDevice, waitForInput,
} from "./page_input.js";
import { startCaller } from "./page_caller.js";
import { announce, screenTextChanged, startScreenText } from "./page_text.js";

const kFrameWidth = 720;
const kFrameHeight = 400;

const body = document.body;
const canvas = document.getElementById("screen");
const message = document.getElementById("message");
const footer = document.querySelector("footer");
const context = canvas.getContext("2d", { alpha: false });

let image = null;       // an ImageData over the game's frame, while its memory stays put
let audio = null;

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
  announced: [],       // what the game announced to screen readers, for tests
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
    if (takeKeyAwaitingDraw()) web.keyToDraw = web.lastDrawAt - web.lastKeyAt;
    if (web.firstDrawAt < 0) {
      web.firstDrawAt = web.lastDrawAt;
      setTimeout(keepOfflineCopy, 0);
    }
  },

  wait: waitForInput,

  // The game reads a typed line (1 a text, 2 a number) or has stopped reading one (0).
  readingLine(kind) {
    web.lineKind = kind;
    followLine(kind);
  },

  // The screen's text changed (a pointer to its UTF-8 in the game's memory, valid until the
  // next change): the text element follows.
  screenText(pointer) {
    screenTextChanged(() => UTF8ToString(pointer));
  },

  // What the game announces: its kind (platform::AnnouncementKind) and words.
  announce: announce,

  // The cells the canvas shows now (2 bytes a cell, row by row), or null before the first.
  cells() {
    return web.scene ? HEAPU8.subarray(web.scene.cells, web.scene.cells + 4000) : null;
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

startInput(web);
startScreenText(web);
startCaller(web);
startFilesDialogs(web, gameFocus);

// The screen's box is the page's CSS (the largest 4:3 box beside the caller's line, the key pad
// and the footer); here it is brought to whole device pixels, a multiple of four wide.
function fit() {
  canvas.style.width = "";
  canvas.style.height = "";
  const ratio = window.devicePixelRatio || 1;
  const width = Math.floor(canvas.getBoundingClientRect().width * ratio / 4) * 4 / ratio;
  canvas.style.width = width + "px";
  canvas.style.height = (width * 3 / 4) + "px";
}

// The phone's keyboard covers the bottom of the window where the browser does not make the page
// smaller for it: the page takes the part it leaves, so the prompt stays in sight. A page the
// player has zoomed stays as it is.
function followViewport() {
  const viewport = window.visualViewport;
  if (!viewport || viewport.scale > 1.01) return;
  const covered = window.innerHeight - viewport.height;
  body.style.height = covered > 60 ? viewport.height + "px" : "";
  if (covered > 60) window.scrollTo(0, 0);
  fit();
}
if (touchDevice) body.classList.add("touch");
window.addEventListener("resize", fit);
window.visualViewport?.addEventListener("resize", followViewport);
fit();
document.addEventListener("dblclick", (event) => event.preventDefault());

// The footer as a short menu on a small screen.
const footerMenu = document.getElementById("footer-menu");
footerMenu.addEventListener("click", () => {
  const open = !footer.classList.contains("open");
  footer.classList.toggle("open", open);
  footerMenu.setAttribute("aria-expanded", open ? "true" : "false");
  footerMenu.textContent = open ? "Close" : "Menu";
});
footer.addEventListener("click", (event) => {
  if (event.target.closest("#files, #licences")) {
    footer.classList.remove("open");
    footerMenu.setAttribute("aria-expanded", "false");
    footerMenu.textContent = "Menu";
  }
});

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

function end(text) {
  listen(false);
  web.ended = true;
  if (text) show(text);
  body.classList.add("ended");
  document.getElementById("hint").textContent = "Reload the page to play again";
  // After the farewell, a way back in, an installed app's too (it has no reload button).
  const again = document.getElementById("play-again");
  again.hidden = false;
  again.onclick = () => location.reload();
  again.focus();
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
  preRun: [() => mountFolder(web, showFooter)],
  onRuntimeInitialized: runGame,
  onExit(status) {
    web.exitStatus = status;
    end("");
  },
  onAbort(what) {
    end("The game stopped: " + what);
  },
};

// What the page was told to load: its program, and the data that program reads ("" for none).
function told(name) {
  return document.querySelector(`meta[name="${name}"]`)?.content || "";
}

function loadProgram() {
  const script = document.createElement("script");
  script.src = told("mudglider-program");
  script.onerror = () => end("The game's code could not be loaded from " + script.src + ".");
  document.body.appendChild(script);
}

// The game's data (the screen images and the console font) is fetched here, so that a page
// that cannot have it says so in words; the game's code follows once it is in.
function loadGame() {
  const data = told("mudglider-data");
  if (!data) {
    loadProgram();
    return;
  }
  const dataUrl = new URL(data, document.baseURI).href;
  fetch(dataUrl, { credentials: "same-origin" })
    .then((response) => {
      if (!response.ok) throw new Error(response.status + " " + response.statusText);
      return response.arrayBuffer();
    })
    .then((bytes) => {
      window.Module.getPreloadedPackage = () => bytes;
      loadProgram();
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
