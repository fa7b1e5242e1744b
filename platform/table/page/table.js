// The page at a network table: the browser's page shell (table.html, page.js and its modules)
// told to load this in place of the game's program. It joins the table with its code, takes a
// seat or watches, draws the cells the table sends with the game's rasteriser and font
// (table_raster.wasm), and sends the keys, clicks and taps page.js queues. Outside the game's
// screen it shows whose turn it is (a banner on the player's own page), who has the host's keys,
// a lost link, and on the host's page the host's panel.
"use strict";

(function () {
  const kFrameWidth = 720, kFrameHeight = 400, kCellWidth = 9, kCellHeight = 16;
  const kWatch = 6;
  const kCodeLetters = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
  const kCodeLength = 10;
  // The seat's credential and the host's, kept in this browser per table (by its code), so a
  // closed tab, a reopened seat link, a restarted browser or the page kept as an app takes the
  // seat back at once; the last table's code, for the page opened as an app without one.
  const kSeatKeyPrefix = "mudglider-table-seat:";
  const kHostKeyPrefix = "mudglider-table-host:";
  const kLastCodeKey = "mudglider-table-last";
  const kBlinkPhase = 500;
  // The table pings every second: a link silent this long is taken as lost.
  const kSilentLink = 3000;

  const web = Module.web;  // page.js's: the listeners' queue, the canvas, the beep
  const body = document.body;
  const stage = document.getElementById("stage");
  const message = document.getElementById("message");
  // The table's line (the seat, whose turn) stands in the footer's items: on a small screen in
  // its menu.
  const footer = document.getElementById("footer-items") || document.querySelector("footer");
  const decoder = new TextDecoder("utf-8", { fatal: true });

  // What the tests read.
  const table = {
    state: "starting",  // code, joining, choosing, playing, reconnecting, moved, ended
    seat: 0, turn: -1, playingSeat: 0, keysSeat: 0, turnPassed: false, frames: 0, seats: [],
    watchers: 0, players: 0, names: ["", "", "", "", ""], stake: { horse: 0, odds: 0, name: "" },
    refusal: 0, cursor: { row: 1, column: 1, shape: 0 }, pointerShown: false,
    pointerRow: 1, pointerColumn: 1, pointerOver: false, blinkVisible: true,
    lastFrameAt: -1, firstFrameAt: -1, lost: false, banner: "", notice: "", host: false,
    panel: null, vibrations: 0,
  };
  Module.table = table;

  let raster = null;
  let socket = null;
  let code = "";
  let seatWanted = 0;
  let token = null;
  let reconnectDelay = 250;
  let blinkTimer = 0;
  let listening = false;
  let lineShown = 0;  // what page.js was last told the game reads (0 while it is not this page's turn)
  let lastMessageAt = 0;
  let seatNote = "";  // the seat list's heading while it is shown
  let hostToken = null;
  let ownTurnShown = false;

  // ---- The address: #CODE or ?code=CODE, and ?seat=1..5 or ?seat=watch
  function normalised(typed) {
    const text = String(typed || "").toUpperCase().replace(/[\s-]/g, "");
    if (text.length !== kCodeLength) return "";
    for (const c of text) if (!kCodeLetters.includes(c)) return "";
    return text;
  }
  // A hall's table lives at /t/CODE/, and its host's page comes with #key=KEY, seat 1's token.
  const params = new URLSearchParams(location.search);
  const hallTable = /^\/t\/([2-9A-Z]{10})\//.exec(location.pathname);
  const hostKey = /^#key=([0-9a-f]{32})$/.exec(location.hash);
  code = normalised(params.get("code") || (hallTable ? hallTable[1] : decodeURIComponent(location.hash.slice(1))));
  const seatParam = params.get("seat");
  if (seatParam === "watch") seatWanted = kWatch;
  else if (/^[1-5]$/.test(seatParam || "")) seatWanted = Number(seatParam);

  function stored(key) {
    try {
      return JSON.parse(localStorage.getItem(key) || "null");
    } catch (error) {
      return null;  // no storage (a private window that refuses it), or not ours
    }
  }
  function store(key, value) {
    try {
      if (value === null) localStorage.removeItem(key);
      else localStorage.setItem(key, JSON.stringify(value));
    } catch (error) {
      // Storage refused: the seat comes back only while this page stays open.
    }
  }
  function isToken(value) {
    return Array.isArray(value) && value.length === 16 && value.every((b) => Number.isInteger(b) && b >= 0 && b < 256);
  }
  // The credentials this browser holds for the table of the code, one for each seat it took
  // there (one browser may hold several seats, a tab each): a seat's link takes back that seat;
  // the join address with no seat, or the page opened as an app, the seat taken last.
  function seatKey(seat) { return kSeatKeyPrefix + code + ":" + seat; }
  function readCredentials() {
    const last = stored(seatKey("last"));
    const seat = seatWanted >= 1 && seatWanted <= 5 ? seatWanted : seatWanted === 0 ? last : 0;
    const kept = seat >= 1 && seat <= 5 ? stored(seatKey(seat)) : null;
    token = isToken(kept) ? { seat, token: kept } : null;
    const host = stored(kHostKeyPrefix + code);
    hostToken = isToken(host) ? host : null;
  }
  function keepSeat(seat, bytes) {
    token = { seat, token: bytes };
    store(seatKey(seat), bytes);
    store(seatKey("last"), seat);
  }
  function forgetSeat() {
    if (token && code) {
      store(seatKey(token.seat), null);
      if (stored(seatKey("last")) === token.seat) store(seatKey("last"), null);
    }
    token = null;
  }
  function forgetTable() {
    forgetSeat();
    if (code) {
      for (let seat = 1; seat <= 5; seat++) store(seatKey(seat), null);
      store(seatKey("last"), null);
      store(kHostKeyPrefix + code, null);
    }
    hostToken = null;
    if (stored(kLastCodeKey) === code) store(kLastCodeKey, null);
  }
  // A page opened without a code (the page kept as an app opens at its start address) goes back
  // to the last table this browser sat at.
  let codeFromLastTable = false;
  if (!code) {
    const last = normalised(stored(kLastCodeKey));
    if (last) {
      code = last;
      codeFromLastTable = true;
    }
  }
  if (code) readCredentials();
  // A hall's host page comes with seat 1's token as #key=: kept as this browser's seat 1.
  if (code && hostKey && seatWanted === 1) {
    keepSeat(1, hostKey[1].match(/../g).map((pair) => parseInt(pair, 16)));
    history.replaceState(null, "", location.pathname + location.search);  // the key is not for sharing
  }
  // A hall's host also reaches the table's files, by the hall's own part of the page.
  if (hallTable && token && token.seat === 1) {
    const files = document.createElement("script");
    files.src = "host_files.js";
    document.body.appendChild(files);
  }

  // ---- The panel for the code and the seat
  const panel = document.createElement("div");
  panel.id = "table-panel";
  panel.setAttribute("style", "position:fixed;left:0;right:0;top:0;bottom:0;display:none;" +
    "align-items:center;justify-content:center;background:rgba(0,0,0,0.85);color:#ddd;" +
    "font:18px/1.5 sans-serif;z-index:10");
  const box = document.createElement("div");
  box.setAttribute("style", "max-width:28em;padding:1em;text-align:center");
  panel.appendChild(box);
  body.appendChild(panel);

  function button(text, enabled, action) {
    const b = document.createElement("button");
    b.textContent = text;
    b.disabled = !enabled;
    b.setAttribute("style", "display:block;width:100%;margin:0.4em 0;padding:0.6em;font:inherit");
    b.addEventListener("click", action);
    return b;
  }

  function showPanel(title, build) {
    box.textContent = "";
    const heading = document.createElement("p");
    heading.id = "table-note";
    heading.textContent = title;
    box.appendChild(heading);
    build(box);
    panel.style.display = "flex";
  }

  function hidePanel() { panel.style.display = "none"; }

  function askCode(note) {
    table.state = "code";
    showPanel(note || "Mud Glider table: type the table's code", (into) => {
      const form = document.createElement("form");
      const input = document.createElement("input");
      input.id = "table-code";
      input.autocomplete = "off";
      input.autocapitalize = "characters";
      input.spellcheck = false;
      input.maxLength = 16;
      input.setAttribute("style", "font:inherit;letter-spacing:0.15em;text-transform:uppercase;" +
                         "width:12em;padding:0.3em;text-align:center");
      form.appendChild(input);
      form.appendChild(button("Join", true, () => {}));
      form.addEventListener("submit", (event) => {
        event.preventDefault();
        const typed = normalised(input.value);
        if (!typed) {
          document.getElementById("table-note").textContent =
            "A code is ten letters and digits, as the host's screen shows it";
          return;
        }
        code = typed;
        codeFromLastTable = false;
        readCredentials();
        history.replaceState(null, "", location.pathname + location.search + "#" + code);
        connect();
      });
      into.appendChild(form);
      setTimeout(() => input.focus(), 0);
    });
  }

  function playerName(seat) {
    const name = table.names[seat - 1];
    return name ? name : "Player " + seat;
  }
  // "Player 3 (CLEO)", or "Player 3" before the game has named them.
  function seatName(seat) {
    const name = table.names[seat - 1];
    return "Player " + seat + (name ? " (" + name + ")" : "");
  }
  function outOfGame(seat) { return table.players > 0 && seat >= 1 && seat <= 5 && seat > table.players; }

  function askSeat(note) {
    table.state = "choosing";
    if (note !== undefined) seatNote = note;
    showPanel(seatNote || "Take a seat, or watch", (into) => {
      for (let seat = 1; seat <= 5; seat++) {
        const state = table.seats[seat - 1] || 0;
        let text = seatName(seat) + (state === 1 ? " (taken)" : state === 2 ? " (kept for its player)" : "");
        if (outOfGame(seat)) text += " \u2013 not in this game of " + table.players + ": plays from the next new game";
        const b = button(text, state === 0, () => { seatWanted = seat; seatNote = ""; readCredentials(); connect(); });
        b.dataset.seat = String(seat);
        into.appendChild(b);
      }
      into.appendChild(button("Watch (" + table.watchers + " watching)", true,
                              () => { seatWanted = kWatch; seatNote = ""; readCredentials(); connect(); }));
      if (hostToken) {
        const open = button("The host's panel", true, openHostPanel);
        open.id = "table-host-list";
        into.appendChild(open);
      }
    });
  }

  // ---- The lines outside the game's screen: the turn's banner on the player's own page, and
  // notes every page gets (an away player's turn passed, the host's keys elsewhere, a late
  // joiner, a lost link). The DOS screen itself stays as it is.
  const bannerStyle = document.createElement("style");
  bannerStyle.textContent =
    "#table-banner{display:none;white-space:normal;padding:0.2em 0.5em 0.3em;text-align:center}" +
    "#table-banner.shown{display:block}" +
    "#table-banner .turn{font:bold 28px/1.25 sans-serif;color:#ff5}" +
    "#table-banner.own{background:#0000aa;border-top:3px solid #ff5}" +
    "#table-banner .stake{font:bold 18px/1.3 sans-serif;color:#fff}" +
    "#table-banner .note{font:16px/1.35 sans-serif;color:#ddd}" +
    "#table-lost{position:fixed;left:0;right:0;top:0;z-index:20;display:none;padding:0.4em;" +
    "text-align:center;font:bold 18px/1.3 sans-serif;color:#fff;background:#a00}" +
    "#table-lost.shown{display:block}" +
    "#table-host-panel{color:#ddd;background:#111;border:1px solid #55f;font:15px/1.5 sans-serif;max-width:30em}" +
    "#table-host-panel canvas{display:block;margin:0.5em auto;image-rendering:pixelated}" +
    "#table-host-panel td{padding:0.1em 0.4em}#table-host-panel button{font:inherit}";
  document.head.appendChild(bannerStyle);
  const banner = document.createElement("div");
  banner.id = "table-banner";
  banner.setAttribute("role", "status");
  banner.setAttribute("aria-live", "assertive");
  footer.insertBefore(banner, footer.firstChild);
  const lostLine = document.createElement("div");
  lostLine.id = "table-lost";
  lostLine.setAttribute("role", "alert");
  body.appendChild(lostLine);
  // The footer's own line: the game page's notes on its files do not apply at a table.
  const footerLine = document.createElement("span");
  footerLine.id = "table-line";
  for (const id of ["files", "keeping", "hint"]) {
    const part = document.getElementById(id);
    if (part) part.hidden = true;
  }
  // The separators between the game page's footer parts go with them.
  for (const node of Array.from(footer.childNodes)) {
    if (node.nodeType === Node.TEXT_NODE) node.textContent = " ";
  }
  footer.insertBefore(footerLine, banner.nextSibling);

  let bannerKey = "";
  function setBanner(own, lines) {
    const key = (own ? "own|" : "|") + lines.map((l) => l.kind + ":" + l.text).join("|");
    table.banner = lines.map((l) => l.text).join("\n");
    if (key === bannerKey) return;
    bannerKey = key;
    banner.textContent = "";
    for (const line of lines) {
      const div = document.createElement("div");
      div.className = line.kind;
      div.textContent = line.text;
      banner.appendChild(div);
    }
    banner.classList.toggle("shown", lines.length > 0);
    banner.classList.toggle("own", own);
    window.dispatchEvent(new Event("resize"));  // the screen's box makes room for it
  }

  function showLost(lost) {
    table.lost = lost;
    lostLine.textContent = lost ? "Connection lost, trying again\u2026" : "";
    lostLine.classList.toggle("shown", lost);
  }

  // ---- Messages
  function send(bytes) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(bytes);
  }

  function joinMessage() {
    const withToken = token && token.seat >= 1 && token.seat <= 5;
    const bytes = new Uint8Array(2 + kCodeLength + (withToken ? 16 : 0));
    bytes[0] = 0x4A;  // J
    bytes[1] = withToken ? token.seat : seatWanted;
    for (let i = 0; i < kCodeLength; i++) bytes[2 + i] = code.charCodeAt(i);
    if (withToken) bytes.set(token.token, 2 + kCodeLength);
    return bytes;
  }

  // The host's panel: 0 shows it, 1 frees a kept seat, 2 makes a seat's player a watcher, 3 ends
  // the table.
  function hostMessage(action, seat) {
    const bytes = new Uint8Array(19);
    bytes[0] = 0x48;  // H
    bytes.set(hostToken, 1);
    bytes[17] = action;
    bytes[18] = seat;
    return bytes;
  }

  const encoder = new TextEncoder();
  function keyMessage(event) {
    const codeBytes = encoder.encode(event.code || "");
    const keyBytes = encoder.encode(event.key || "");
    if (codeBytes.length > 24 || keyBytes.length === 0 || keyBytes.length > 16) return null;
    const bytes = new Uint8Array(3 + codeBytes.length + keyBytes.length);
    bytes[0] = 0x4B;  // K
    bytes[1] = event.modifiers & 15;
    bytes[2] = codeBytes.length;
    bytes.set(codeBytes, 3);
    bytes.set(keyBytes, 3 + codeBytes.length);
    return bytes;
  }

  function mouseMessage(event) {
    const bytes = new Uint8Array(8);
    const view = new DataView(bytes.buffer);
    bytes[0] = 0x4D;  // M
    bytes[1] = event.kind;
    bytes[2] = Math.min(2, Math.max(0, event.button));
    bytes[3] = event.buttons & 7;
    view.setInt16(4, Math.max(-32768, Math.min(32767, event.x)), true);
    view.setInt16(6, Math.max(-32768, Math.min(32767, event.y)), true);
    return bytes;
  }

  // The page's own pointer mark follows its own mouse; the game says whether it shows.
  function followPointer(event) {
    const over = event.kind !== 3 && event.x >= 0 && event.x < kFrameWidth && event.y >= 0 && event.y < kFrameHeight;
    const row = Math.floor(event.y / kCellHeight) + 1;
    const column = Math.floor(event.x / kCellWidth) + 1;
    if (over !== table.pointerOver || (over && (row !== table.pointerRow || column !== table.pointerColumn))) {
      table.pointerOver = over;
      if (over) {
        table.pointerRow = row;
        table.pointerColumn = column;
      }
      if (table.pointerShown) render();
    }
  }

  async function sendInput() {
    for (;;) {
      await web.wait(-1);
      while (web.events.length > 0) {
        const event = web.events.shift();
        if (table.state !== "playing") continue;
        if (event.type === "key") {
          const bytes = keyMessage(event);
          if (bytes) send(bytes);
        } else {
          followPointer(event);
          if (table.seat !== kWatch) send(mouseMessage(event));
        }
      }
    }
  }

  // What this page's footer and banner say of the turn and the host's keys.
  function turnLine() {
    const seated = table.seat >= 1 && table.seat <= 5;
    const who = seated ? "You are " + seatName(table.seat) : "Watching";
    const lines = [];
    let own = false;
    let line;
    const turn = table.turn;
    if (turn >= 1 && turn <= 5) {
      const name = playerName(turn);
      const from = table.playingSeat >= 1 ? "Player " + table.playingSeat + "'s keys" : "nobody's keys";
      if (table.playingSeat === table.seat && turn === table.seat) {
        line = "your turn, " + name;
        own = true;
        lines.push({ kind: "turn", text: table.names[turn - 1] ? "YOUR TURN, " + name : "YOUR TURN: type your name" });
        const stake = table.stake;
        if (stake.horse >= 1) {
          lines.push({ kind: "stake", text: "Horse " + stake.horse + ", " + stake.name + ", odds " + stake.odds });
        }
      } else if (table.turnPassed) {
        line = name + "'s turn, played from " + (table.playingSeat === table.seat ? "your keys" : from);
        lines.push({ kind: "note", text: name + " is away: their turn is played from " +
                     (table.playingSeat === table.seat ? "your keys" : from) + "; the seat stays theirs" });
      } else if (table.seats[turn - 1] === 2) {
        line = name + "'s turn: waiting for their page to come back";
      } else if (table.playingSeat === table.seat) {
        line = name + "'s turn, from your keys (nobody is at that seat)";
      } else {
        line = name + "'s turn" + (table.playingSeat !== turn ? " (played from " + from + ")" : "");
      }
    } else if (table.keysSeat === 0) {
      line = "nobody is seated: the game waits for a player";
    } else if (table.keysSeat === table.seat) {
      line = "the host's keys are yours (menus, standings, race)";
      if (table.seat !== 1) {
        lines.push({ kind: "note", text: "Player 1 is away: the host's keys are yours (menus, standings, race) until they are back" });
      }
    } else {
      line = seatName(table.keysSeat) + " has the host's keys";
      if (table.keysSeat !== 1) {
        lines.push({ kind: "note", text: "Player 1 is away: " + seatName(table.keysSeat) + " has the host's keys until they are back" });
      }
    }
    if (seated && outOfGame(table.seat)) {
      lines.push({ kind: "note", text: "This game has " + table.players + " players: you play from the next new game " +
                   "(the host chooses " + table.seat + " players at the main menu)" });
    }
    if (table.notice) lines.push({ kind: "note", text: table.notice });
    setBanner(own, lines);
    // The phone buzzes once as the player's turn comes, where the browser can.
    if (own && !ownTurnShown) {
      table.vibrations++;
      if (navigator.vibrate) navigator.vibrate([180, 90, 180]);
    }
    ownTurnShown = own;
    footerLine.textContent = who + " \u00b7 " + line + " \u00b7 ";
    const leave = document.createElement("a");
    leave.href = "#";
    leave.id = "table-leave";
    leave.textContent = table.seat === kWatch ? "leave" : "leave the seat";
    leave.addEventListener("click", (event) => {
      event.preventDefault();
      forgetSeat();
      if (table.seat >= 1 && table.seat <= 5) send(new Uint8Array([0x58]));  // X: the table keeps us at the list
      else if (socket) socket.close();
      table.state = "leaving";
      seatWanted = 0;
    });
    footerLine.appendChild(leave);
    // First in the line, so a narrow phone's footer never cuts it off.
    if (hostToken) {
      const open = document.createElement("button");
      open.type = "button";
      open.id = "table-host";
      open.textContent = "Host";
      open.addEventListener("click", openHostPanel);
      footerLine.insertBefore(document.createTextNode(" \u00b7 "), footerLine.firstChild);
      footerLine.insertBefore(open, footerLine.firstChild);
    }
  }

  // ---- The host's panel: the code, the join address and its QR code, the seats live, and
  // the host's actions. Only a page holding the host's credential has it (the table checks).
  const hostDialog = document.createElement("dialog");
  hostDialog.id = "table-host-panel";
  hostDialog.setAttribute("aria-label", "The host's panel");
  body.appendChild(hostDialog);
  hostDialog.addEventListener("close", () => { if (listening) canvas().focus(); });
  function canvas() { return document.getElementById("screen"); }

  function openHostPanel() {
    if (!hostToken) return;
    send(hostMessage(0, 0));
    drawHostPanel();
    if (!hostDialog.open) hostDialog.showModal();
  }

  function drawQr(panel) {
    const quiet = 4;  // the standard quiet zone
    const size = panel.width + 2 * quiet;
    const scale = Math.max(2, Math.floor(232 / size));
    const qr = document.createElement("canvas");
    qr.id = "table-qr";
    qr.width = qr.height = size * scale;
    const context = qr.getContext("2d");
    context.fillStyle = "#fff";
    context.fillRect(0, 0, qr.width, qr.height);
    context.fillStyle = "#000";
    for (let y = 0; y < panel.width; y++) {
      for (let x = 0; x < panel.width; x++) {
        if (panel.modules[y * panel.width + x]) context.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale);
      }
    }
    qr.setAttribute("role", "img");
    qr.setAttribute("aria-label", "QR code of " + panel.link);
    return qr;
  }

  function drawHostPanel() {
    hostDialog.textContent = "";
    const heading = document.createElement("h2");
    heading.textContent = "The host's panel";
    hostDialog.appendChild(heading);
    const panel = table.panel;
    if (panel) {
      const codeLine = document.createElement("p");
      codeLine.textContent = "Code: " + panel.code;
      hostDialog.appendChild(codeLine);
      const linkLine = document.createElement("p");
      const link = document.createElement("a");
      link.href = panel.link;
      link.id = "table-join-link";
      link.textContent = panel.link;
      linkLine.append("Join: ", link);
      hostDialog.appendChild(linkLine);
      if (panel.width > 0) hostDialog.appendChild(drawQr(panel));
    }
    const list = document.createElement("table");
    for (let seat = 1; seat <= 5; seat++) {
      const state = table.seats[seat - 1] || 0;
      const row = list.insertRow();
      row.insertCell().textContent = seatName(seat);
      row.insertCell().textContent = state === 1 ? "at the table" : state === 2 ? "away, seat kept" : "free";
      const actions = row.insertCell();
      if (state === 2) {
        actions.appendChild(hostButton("Free the seat", "table-free-" + seat, () => send(hostMessage(1, seat))));
      }
      if (state === 1) {
        actions.appendChild(hostButton("Make a watcher", "table-watcher-" + seat, () => send(hostMessage(2, seat))));
      }
    }
    const watchers = list.insertRow();
    watchers.insertCell().textContent = "Watchers";
    watchers.insertCell().textContent = String(table.watchers);
    hostDialog.appendChild(list);
    const end = hostButton("End the table", "table-end", () => {
      if (confirm("End the table for everyone?")) send(hostMessage(3, 0));
    });
    const close = hostButton("Close", "table-host-close", () => hostDialog.close());
    const buttons = document.createElement("p");
    buttons.append(end, " ", close);
    hostDialog.appendChild(buttons);
  }

  function hostButton(text, id, action) {
    const b = document.createElement("button");
    b.type = "button";
    b.id = id;
    b.textContent = text;
    b.addEventListener("click", action);
    return b;
  }

  // The phone's keyboard comes up for a typed line on the page whose turn it is, and only there.
  function followLine() {
    const kind = table.state === "playing" && table.playingSeat === table.seat ? table.lineKind || 0 : 0;
    if (kind === lineShown) return;
    lineShown = kind;
    if (web.readingLine) web.readingLine(kind);
  }

  function applyFrame(bytes, at) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    table.cursor = { row: bytes[at], column: bytes[at + 1], shape: bytes[at + 2] };
    table.pointerShown = bytes[at + 3] !== 0;
    const runs = view.getUint16(at + 4, true);
    at += 6;
    const cells = raster.HEAPU8.subarray(raster.cells, raster.cells + 4000);
    for (let run = 0; run < runs; run++) {
      const start = view.getUint16(at, true);
      const count = view.getUint16(at + 2, true);
      at += 4;
      if (start + count > 2000 || at + 2 * count > bytes.length) throw new Error("a malformed frame");
      cells.set(bytes.subarray(at, at + 2 * count), 2 * start);
      at += 2 * count;
    }
    table.frames++;
    table.lastFrameAt = performance.now();
    if (table.firstFrameAt < 0) table.firstFrameAt = table.lastFrameAt;
    render();
    return at;
  }

  function readText(bytes, at, length) { return decoder.decode(bytes.subarray(at, at + length)); }

  function onTableMessage(bytes) {
    lastMessageAt = performance.now();
    let at = 0;
    let seatsChanged = false;
    while (at < bytes.length) {
      const record = bytes[at++];
      if (record === 0x57) {  // W: the seat this page holds
        const wasSeated = table.seat >= 1 && table.seat <= 5 && table.state === "playing";
        table.seat = bytes[at];
        if (table.seat >= 1 && table.seat <= 5) {
          keepSeat(table.seat, Array.from(bytes.subarray(at + 1, at + 17)));
        } else {
          if (wasSeated) {
            table.notice = "The host has made you a watcher";
            setTimeout(() => {
              table.notice = "";
              if (table.state === "playing") turnLine();
            }, 15000);
          }
          forgetSeat();
        }
        store(kLastCodeKey, code);
        at += 19;
        table.state = "playing";
        reconnectDelay = 250;
        showLost(false);
        hidePanel();
        if (!listening) {
          listening = true;
          web.open();
        }
        if (hostToken) send(hostMessage(0, 0));  // the host's panel, to a page holding the credential
        turnLine();
      } else if (record === 0x4C) {  // L: the seats
        table.seats = Array.from(bytes.subarray(at, at + 5));
        table.watchers = bytes[at + 5];
        at += 7;
        seatsChanged = true;
      } else if (record === 0x54) {  // T: the turn, who plays it, who has the host's keys
        table.turn = bytes[at];
        table.playingSeat = bytes[at + 1];
        table.keysSeat = bytes[at + 2];
        table.turnPassed = bytes[at + 3] === 1;
        at += 4;
        if (table.state === "playing") turnLine();
        followLine();
      } else if (record === 0x4E) {  // N: the game's players and their names
        table.players = bytes[at++];
        for (let seat = 0; seat < 5; seat++) {
          const length = bytes[at++];
          table.names[seat] = readText(bytes, at, length);
          at += length;
        }
        seatsChanged = true;
      } else if (record === 0x53) {  // S: the stake of the turn
        const length = bytes[at + 2];
        table.stake = { horse: bytes[at], odds: bytes[at + 1], name: readText(bytes, at + 3, length) };
        at += 3 + length;
        if (table.state === "playing") turnLine();
      } else if (record === 0x48) {  // H: this page holds the host's credential
        hostToken = Array.from(bytes.subarray(at, at + 16));
        store(kHostKeyPrefix + code, hostToken);
        at += 16;
      } else if (record === 0x43) {  // C: the host's panel
        const panelCode = readText(bytes, at, 10);
        at += 10;
        const length = bytes[at++];
        const link = readText(bytes, at, length);
        at += length;
        const width = bytes[at++];
        const modules = [];
        for (let i = 0; i < width * width; i++) modules.push((bytes[at + (i >> 3)] >> (i & 7)) & 1);
        at += (width * width + 7) >> 3;
        table.panel = { code: panelCode, link, width, modules };
        table.host = true;
        if (hostDialog.open) drawHostPanel();
        if (table.state === "playing") turnLine();
      } else if (record === 0x49) {  // I: what the game reads
        table.lineKind = bytes[at];
        at += 1;
        followLine();
      } else if (record === 0x46) {  // F
        at = applyFrame(bytes, at);
      } else if (record === 0x42) {  // B
        web.beep();
      } else if (record === 0x41) {  // A: what the game announces, for every page
        const kind = bytes[at];
        const length = bytes[at + 1];
        if (at + 2 + length > bytes.length) throw new Error("a cut announcement");
        const text = decoder.decode(bytes.subarray(at + 2, at + 2 + length));
        at += 2 + length;
        if (web.announce) web.announce(kind, text);
      } else if (record === 0x50) {  // P: answered at once with the same stamp
        const answer = new Uint8Array(5);
        answer[0] = 0x51;
        answer.set(bytes.subarray(at, at + 4), 1);
        send(answer);
        at += 4;
      } else if (record === 0x52) {  // R
        table.refusal = bytes[at];
        const retry = bytes[at + 1] | (bytes[at + 2] << 8);
        at += 3;
        refused(table.refusal, retry);
      } else if (record === 0x45) {  // E
        const reason = bytes[at];
        at += 1;
        if (reason === 2) movedElsewhere();
        else ended(reason);
      } else {
        throw new Error("an unknown record from the table");
      }
    }
    if (seatsChanged) {
      if (table.state === "playing") turnLine();
      if (hostDialog.open) drawHostPanel();
    }
    // A page that asked which seats are free is sent the list, and again as it changes.
    if (table.state === "leaving" && seatsChanged) {
      showLost(false);
      askSeat("Take a seat, or watch");
      if (listening) {
        listening = false;
        web.close();
        body.classList.remove("ended");
      }
    } else if ((table.state === "joining" || table.state === "choosing") && seatWanted === 0 && table.refusal === 0 &&
               seatsChanged) {
      showLost(false);
      askSeat();
    } else if (table.state === "choosing" && seatsChanged) {
      askSeat();
    }
  }

  function refused(reason, retry) {
    if (reason === 1) {
      forgetTable();
      // The last table this browser sat at has ended: a new table, a new code.
      askCode(codeFromLastTable ? undefined : "That is not this table's code: type it again");
      codeFromLastTable = false;
    } else if (reason === 2) {
      askCode("Too many wrong codes from here: try again in " + Math.ceil(retry / 1000) + " s");
    } else if (reason === 3) {
      const wanted = token ? token.seat : seatWanted;
      forgetSeat();
      seatWanted = 0;  // the list, kept up to date, from the next connection
      askSeat("Player " + wanted + "'s seat is taken: choose another");
    } else {
      seatWanted = 0;
      askSeat("The table has no room for more watchers");
    }
  }

  function ended(reason) {
    table.state = "ended";
    table.endReason = reason;
    forgetTable();
    showLost(false);
    hidePanel();
    if (hostDialog.open) hostDialog.close();
    setBanner(false, []);
    message.textContent = reason === 1 ? "This table has ended: its game stopped.\n"
                                       : "Thank you for playing Mud Glider.\nThe host has closed the table.\n";
    web.close();
    footerLine.textContent = "The table has closed";
    if (socket) socket.close();
  }

  // Another page of this browser took the seat back with its credential: this one lets it be.
  function movedElsewhere() {
    table.state = "moved";
    showLost(false);
    if (listening) {
      listening = false;
      web.close();
      body.classList.remove("ended");
    }
    showPanel("Your seat is now played from another tab or window of this browser", (into) => {
      into.appendChild(button("Take it back here", true, () => { readCredentials(); connect(); }));
    });
  }

  // The link is watched: a page whose table stays silent past kSilentLink (it pings every
  // second) says so, and tries again until it is back.
  setInterval(() => {
    const live = table.state === "playing" || table.state === "choosing" || table.state === "reconnecting";
    if (!live || !socket || performance.now() - lastMessageAt < kSilentLink) return;
    if (table.state !== "choosing") showLost(true);
    const dead = socket;
    socket = null;
    dead.onclose = null;
    dead.close();
    lost();
  }, 250);

  function lost() {
    if (table.state === "playing" || table.state === "reconnecting") {
      // Lost: try again, more slowly each time, with the credential that gets the seat back.
      table.state = "reconnecting";
      showLost(true);
      setTimeout(connect, reconnectDelay);
      reconnectDelay = Math.min(2000, reconnectDelay * 2);
    } else if (table.state === "choosing") {
      setTimeout(() => { if (table.state === "choosing") { seatWanted = 0; connect(true); } }, reconnectDelay);
      reconnectDelay = Math.min(2000, reconnectDelay * 2);
    }
  }

  function connect(quietly) {
    if (socket) {
      socket.onclose = null;
      socket.close();
    }
    table.refusal = 0;
    if (table.state === "playing" || table.state === "reconnecting") {
      table.state = "reconnecting";
    } else if (table.state !== "choosing" || !quietly) {
      table.state = "joining";
      showPanel("Joining the table\u2026", () => {});
    }
    const scheme = location.protocol === "https:" ? "wss://" : "ws://";
    // The table's WebSocket beside the page (a hall's table has its pages under a folder).
    const ws = new WebSocket(scheme + location.host + location.pathname.replace(/[^/]*$/, "") + "table");
    socket = ws;
    lastMessageAt = performance.now();  // the new connection has its own time to answer
    ws.binaryType = "arraybuffer";
    ws.onopen = () => ws.send(joinMessage());
    ws.onmessage = (event) => {
      if (socket !== ws) return;
      try {
        onTableMessage(new Uint8Array(event.data));
      } catch (error) {
        console.error(error);
        ws.close();
      }
    };
    ws.onclose = () => {
      if (socket !== ws) return;
      socket = null;
      if (table.state === "playing" || table.state === "reconnecting" || table.state === "choosing") {
        lost();
      } else if (table.state === "leaving") {
        seatWanted = 0;
        table.state = "joining";
        connect();
      } else if (table.state === "joining") {
        if (codeFromLastTable) {
          codeFromLastTable = false;
          askCode();
        } else {
          askCode("The table did not answer: is the address right?");
        }
      }
    };
  }

  // ---- Drawing
  function render() {
    if (!raster) return;
    clearTimeout(blinkTimer);
    const now = performance.now();
    table.blinkVisible = Math.floor(now / kBlinkPhase) % 2 === 0;
    const pointer = table.pointerShown && table.pointerOver;
    const blinks = raster._tableRasterRender(table.cursor.row, table.cursor.column, table.cursor.shape,
                                             table.blinkVisible ? 1 : 0, pointer ? 1 : 0,
                                             table.pointerRow, table.pointerColumn);
    const spans = raster.HEAP32.subarray(raster.spans >> 2, (raster.spans >> 2) + 50);
    for (let row = 0; row < 25; row++) {
      const first = spans[2 * row], last = spans[2 * row + 1];
      if (last >= first && first > 0) {
        web.draw(raster.HEAPU8, raster.pixels, (first - 1) * kCellWidth, row * kCellHeight,
                 (last - first + 1) * kCellWidth, kCellHeight);
      }
    }
    table.scene = { cursorRow: table.cursor.row, cursorColumn: table.cursor.column,
                    cursorShape: table.cursor.shape, blinkVisible: table.blinkVisible ? 1 : 0,
                    pointerShown: pointer ? 1 : 0, pointerRow: table.pointerRow,
                    pointerColumn: table.pointerColumn };
    if (blinks) blinkTimer = setTimeout(render, kBlinkPhase - (now % kBlinkPhase) + 1);
  }
  // A connection lost as a network loses it (the tests' cut).
  table.cutOff = () => { if (socket) socket.close(); };
  table.cells = () => Array.from(raster.HEAPU8.subarray(raster.cells, raster.cells + 4000));
  // The cells the canvas shows, for page.js (where a tap lands).
  web.cells = () => raster ? raster.HEAPU8.subarray(raster.cells, raster.cells + 4000) : null;

  // ---- Start: the rasteriser, then the code or the table
  const script = document.createElement("script");
  script.src = "table_raster.js";
  script.onload = () => {
    createTableRaster().then((module) => {
      if (!module._tableRasterStart()) throw new Error("the page's console font cannot be used");
      raster = module;
      raster.cells = module._tableRasterCells();
      raster.pixels = module._tableRasterPixels();
      raster.spans = module._tableRasterSpans();
      sendInput();
      if (code) connect();
      else askCode();
      if (code) history.replaceState(null, "", location.pathname + location.search + "#" + code);
    }, (error) => { message.textContent = "The page could not start: " + error; body.classList.add("ended"); });
  };
  body.appendChild(script);
})();
