// What screen readers get: the screen's text, kept up to date as the screen changes (the
// frames' and blocks' glyphs left out: only words), and what the game announces (a prompt,
// where a cursor is, a bet, the race, the results, a message), each once, in a live log. The
// race's announcements are the race caller's too (page_caller.js).
import { call, clearCalls } from "./page_caller.js";

// The screen's text follows the screen at most this often (a race draws 250 times a second).
const kTextEveryMs = 300;
// The live log keeps this many announcements: the last ones said, for a reader to look back on.
const kLogLength = 20;

// The kinds of platform::AnnouncementKind.
export const Kind = {
  Screen: 0, Prompt: 1, Cursor: 2, Bet: 3, Message: 4, RaceStart: 5, RaceCall: 6, RaceFinish: 7, Result: 8,
};

// Box drawing, blocks and geometric shapes (the frames, the title's letters, the horses, the
// shades) are pictures, not words.
const kPictureGlyphs = /[\u2500-\u25ff]+/g;

const screenTextBox = document.getElementById("screen-text");
const announcer = document.getElementById("announce");

let web = null;
let readText = null;  // reads the latest screen text
let textTimer = 0;

export function startScreenText(page) {
  web = page;
}

// A row of the screen as a reader hears it.
export function spokenRow(row) {
  return row.replace(kPictureGlyphs, " ").replace(/\s+/g, " ").trim();
}

function showScreenText() {
  textTimer = 0;
  if (!readText) return;
  const rows = readText().split("\n").slice(0, 25);
  if (screenTextBox.childElementCount !== 25) {
    screenTextBox.textContent = "";
    for (let i = 0; i < 25; i++) screenTextBox.appendChild(document.createElement("div"));
  }
  rows.forEach((row, i) => {
    const line = screenTextBox.children[i];
    const words = spokenRow(row);
    if (line.textContent !== words) line.textContent = words;
  });
}

// The screen's text changed: read gives it (25 lines) when the page next shows it.
export function screenTextChanged(read) {
  readText = read;
  if (!textTimer) textTimer = setTimeout(showScreenText, kTextEveryMs);
}

// One announcement of the game: into the live log, and to the race caller for the race's.
export function announce(kind, text) {
  if (!text) return;
  const entry = document.createElement("p");
  entry.textContent = text;
  announcer.appendChild(entry);
  while (announcer.childElementCount > kLogLength) announcer.firstElementChild.remove();
  web.announced.push(text);
  if (web.announced.length > 100) web.announced.shift();
  if (kind === Kind.RaceStart) clearCalls();
  if (kind >= Kind.RaceStart) call(text, kind === Kind.RaceStart || kind === Kind.RaceCall);
}
