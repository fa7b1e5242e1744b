// The screen's text for screen readers, and what changed read out once the screen settles
// (a prompt, a message box, whose turn it is, the winner), never the frames of a race.
// The screen has settled when nothing was drawn for this long: then it is read out.
const kSettleMs = 400;

const screenTextBox = document.getElementById("screen-text");
const announcer = document.getElementById("announce");

let web = null;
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

export function startScreenText(page) {
  web = page;
}

// The screen's text changed (a pointer to its UTF-8 in the game's memory, valid until the
// next change): the text element and the read-out follow once the screen settles.
export function screenTextChanged(pointer) {
  textPointer = pointer;
  clearTimeout(settleTimer);
  settleTimer = setTimeout(screenSettled, kSettleMs);
}

// The game asks for a typed line: its prompt is read out with the next settled screen.
export function promptComing() {
  promptPending = true;
}
