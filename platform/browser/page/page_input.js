// The game's input on the page: the keys, mouse reports and taps queued for the game, the key
// pad a phone lacks keys without, the phone's keyboard typing into an unseen field while the
// game reads a line, and the game's waits for all of these.
import { tapPoint } from "./page_taps.js";

const kFrameWidth = 720;
const kFrameHeight = 400;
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

const canvas = document.getElementById("screen");
const footer = document.querySelector("footer");
const keyRow = document.getElementById("keys");
const typing = document.getElementById("typing");
export const touchDevice = (window.matchMedia && matchMedia("(pointer: coarse)").matches) ||
                           navigator.maxTouchPoints > 0;

let web = null;
let listening = false;
let wake = null;        // resolves the game's wait
let keyAwaitingDraw = false;
let lineTyped = "";  // what the typing field held when last looked at

// The page's web object, whose events queue the game takes.
export function startInput(page) {
  web = page;
}

// Whether a key was pressed since the last picture (and now it is drawn).
export function takeKeyAwaitingDraw() {
  const was = keyAwaitingDraw;
  keyAwaitingDraw = false;
  return was;
}

// The game's wait for input: until an event is queued or the time is up (negative: no limit).
export function waitForInput(milliseconds) {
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
}

// The game reads a typed line (1 a text, 2 a number) or has stopped reading one (0): the
// phone's keyboard comes up for it, and goes when it ends.
export function followLine(kind) {
  lineTyped = "";
  typing.value = "";
  if (kind !== 0) {
    typing.inputMode = kind === 2 ? "numeric" : "text";
    typing.autocapitalize = kind === 2 ? "off" : "characters";
    if (touchDevice) typing.focus({ preventScroll: true });
  } else if (document.activeElement === typing) {
    typing.blur();
    if (!touchDevice) canvas.focus({ preventScroll: true });
  }
}

// Where the focus goes back to from a dialog: the typing field while a line is read on a phone.
export function gameFocus() {
  return web.lineKind !== 0 && touchDevice ? typing : canvas;
}

export function queue(event) {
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
export function whenWaiting(step) {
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
    [...footer.querySelectorAll("button, a")].find((item) => item.getClientRects().length > 0)?.focus();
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

export function toggleFullScreen() {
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
  // The tap in picture pixels, moved to the text it stands for, and back to the page's points.
  const box = canvas.getBoundingClientRect();
  const scaleX = kFrameWidth / box.width, scaleY = kFrameHeight / box.height;
  const landed = tapPoint(web.cells?.(), (point.x - box.left) * scaleX, (point.y - box.top) * scaleY);
  mouse(kind, { clientX: box.left + landed.x / scaleX, clientY: box.top + landed.y / scaleY, button: button, buttons: 0 });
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

// The key pad: each button gives its key when it is activated, by a tap, a click, Enter or
// Space (as assistive tools activate buttons). A touch or a press of the mouse on it leaves the
// focus where it was (the typing field, with the phone's keyboard up).
function onKeyButtonPressed(event) {
  if (event.target.closest("button")) event.preventDefault();
}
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

export function listen(on) {
  if (on === listening) return;
  listening = on;
  const change = on ? "addEventListener" : "removeEventListener";
  window[change]("keydown", onKeyDown);
  canvas[change]("pointerdown", onPointerDown);
  window[change]("pointermove", onPointerMove);
  window[change]("pointerup", onPointerUp);
  window[change]("pointercancel", onPointerUp);
  keyRow[change]("pointerdown", onKeyButtonPressed);
  keyRow[change]("click", onKeyButton);
  typing[change]("input", onTyped);
  typing[change]("beforeinput", onBeforeInput);
  canvas[change]("mousedown", onMouseDown);
  window[change]("mouseup", onMouseUp);
  window[change]("mousemove", onMouseMove);
  canvas[change]("mouseleave", onMouseLeave);
  canvas[change]("contextmenu", onContextMenu);
}
