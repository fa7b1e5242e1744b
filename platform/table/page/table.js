// The page at a network table: the browser's page shell (table.html, page.js and its modules)
// told to load this in place of the game's program. It joins the table with its code, takes a
// seat or watches, draws the cells the table sends with the game's rasteriser and font
// (table_raster.wasm), and sends the keys, clicks and taps page.js queues.
"use strict";

(function () {
  const kFrameWidth = 720, kFrameHeight = 400, kCellWidth = 9, kCellHeight = 16;
  const kWatch = 6;
  const kCodeLetters = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
  const kCodeLength = 10;
  const kTokenKey = "mudglider-table-token";
  const kBlinkPhase = 500;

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
    state: "starting",  // joining, choosing, playing, reconnecting, ended
    seat: 0, turn: -1, playingSeat: 0, frames: 0, seats: [], watchers: 0,
    refusal: 0, cursor: { row: 1, column: 1, shape: 0 }, pointerShown: false,
    pointerRow: 1, pointerColumn: 1, pointerOver: false, blinkVisible: true,
    lastFrameAt: -1, firstFrameAt: -1,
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

  // ---- The address: #CODE or ?code=CODE, and ?seat=1..5 or ?seat=watch
  function normalised(typed) {
    const text = String(typed || "").toUpperCase().replace(/[\s-]/g, "");
    if (text.length !== kCodeLength) return "";
    for (const c of text) if (!kCodeLetters.includes(c)) return "";
    return text;
  }
  const params = new URLSearchParams(location.search);
  code = normalised(params.get("code") || decodeURIComponent(location.hash.slice(1)));
  const seatParam = params.get("seat");
  if (seatParam === "watch") seatWanted = kWatch;
  else if (/^[1-5]$/.test(seatParam || "")) seatWanted = Number(seatParam);
  try {
    const kept = JSON.parse(sessionStorage.getItem(kTokenKey) || "null");
    if (kept && Array.isArray(kept.token) && kept.token.length === 16) token = kept;
  } catch (error) { token = null; }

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
        history.replaceState(null, "", location.pathname + location.search + "#" + code);
        connect();
      });
      into.appendChild(form);
      setTimeout(() => input.focus(), 0);
    });
  }

  function askSeat(note) {
    table.state = "choosing";
    showPanel(note || "Take a seat, or watch", (into) => {
      for (let seat = 1; seat <= 5; seat++) {
        const state = table.seats[seat - 1] || 0;
        const text = "Player " + seat + (state === 1 ? " (taken)" : state === 2 ? " (kept for its player)" : "");
        into.appendChild(button(text, state === 0, () => { seatWanted = seat; connect(); }));
      }
      into.appendChild(button("Watch (" + table.watchers + " watching)", true,
                              () => { seatWanted = kWatch; connect(); }));
    });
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

  function turnLine() {
    const who = table.seat === kWatch ? "Watching" : "You are Player " + table.seat;
    let line;
    if (table.turn >= 1 && table.turn <= 5) {
      const player = "Player " + table.turn;
      if (table.playingSeat === table.seat) {
        line = table.turn === table.seat ? "your turn" : player + "'s turn (from your seat)";
      } else {
        line = player + "'s turn" + (table.playingSeat !== table.turn ? " (played from seat 1)" : "");
      }
    } else {
      line = table.seat === 1 ? "the keys are yours (menus, standings, race)" : "the host (Player 1) has the keys";
    }
    footer.textContent = who + " \u00b7 " + line;
    footer.appendChild(document.createTextNode(" \u00b7 "));
    const leave = document.createElement("a");
    leave.href = "#";
    leave.id = "table-leave";
    leave.textContent = table.seat === kWatch ? "leave" : "leave the seat";
    leave.style.color = "inherit";
    leave.addEventListener("click", (event) => {
      event.preventDefault();
      token = null;
      sessionStorage.removeItem(kTokenKey);
      if (table.seat >= 1 && table.seat <= 5) send(new Uint8Array([0x58]));  // X
      else if (socket) socket.close();
      table.state = "leaving";
      seatWanted = 0;
    });
    footer.appendChild(leave);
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

  function onTableMessage(bytes) {
    let at = 0;
    while (at < bytes.length) {
      const record = bytes[at++];
      if (record === 0x57) {  // W
        table.seat = bytes[at];
        if (table.seat >= 1 && table.seat <= 5) {
          token = { seat: table.seat, token: Array.from(bytes.subarray(at + 1, at + 17)) };
          sessionStorage.setItem(kTokenKey, JSON.stringify(token));
        }
        at += 19;
        table.state = "playing";
        reconnectDelay = 250;
        hidePanel();
        if (!listening) {
          listening = true;
          web.open();
        }
        turnLine();
      } else if (record === 0x4C) {  // L
        table.seats = Array.from(bytes.subarray(at, at + 5));
        table.watchers = bytes[at + 5];
        at += 7;
      } else if (record === 0x54) {  // T
        table.turn = bytes[at];
        table.playingSeat = bytes[at + 1];
        at += 2;
        if (table.state === "playing") turnLine();
        followLine();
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
        at += 1;
        ended();
      } else {
        throw new Error("an unknown record from the table");
      }
    }
    // A page that asked which seats are free is answered with the list alone.
    if (table.state === "joining" && seatWanted === 0 && table.refusal === 0) askSeat();
  }

  function refused(reason, retry) {
    if (reason === 1) {
      token = null;
      askCode("That is not this table's code: type it again");
    } else if (reason === 2) {
      askCode("Too many wrong codes from here: try again in " + Math.ceil(retry / 1000) + " s");
    } else if (reason === 3) {
      token = null;
      sessionStorage.removeItem(kTokenKey);
      askSeat("Player " + seatWanted + "'s seat is taken: choose another");
    } else {
      askSeat("The table has no room for more watchers");
    }
  }

  function ended() {
    table.state = "ended";
    sessionStorage.removeItem(kTokenKey);
    hidePanel();
    message.textContent = "Thank you for playing Mud Glider.\nThe host has closed the table.\n";
    web.close();
    footer.textContent = "The table has closed";
    if (socket) socket.close();
  }

  function connect() {
    if (socket) {
      socket.onclose = null;
      socket.close();
    }
    table.refusal = 0;
    table.state = table.state === "playing" || table.state === "reconnecting" ? "reconnecting" : "joining";
    if (table.state === "joining") showPanel("Joining the table\u2026", () => {});
    const scheme = location.protocol === "https:" ? "wss://" : "ws://";
    const ws = new WebSocket(scheme + location.host + "/table");
    socket = ws;
    ws.binaryType = "arraybuffer";
    ws.onopen = () => ws.send(joinMessage());
    ws.onmessage = (event) => {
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
      if (table.state === "playing" || table.state === "reconnecting") {
        // Lost: try again, more slowly each time, with the token that gets the seat back.
        table.state = "reconnecting";
        footer.textContent = "The connection to the table was lost: reconnecting\u2026";
        setTimeout(connect, reconnectDelay);
        reconnectDelay = Math.min(5000, reconnectDelay * 2);
      } else if (table.state === "leaving") {
        seatWanted = 0;
        table.state = "joining";
        connect();
      } else if (table.state === "joining") {
        askCode("The table did not answer: is the address right?");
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
    }, (error) => { message.textContent = "The page could not start: " + error; body.classList.add("ended"); });
  };
  body.appendChild(script);
})();
