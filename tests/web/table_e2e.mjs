// The network table end to end on 127.0.0.1: the real mudglider-table serving the browser
// build's page, five headless Chromium pages as the seats (the fifth an emulated phone that
// picks its horse by touch) and two watchers, playing a whole game: names typed each on its
// own page, bets each on its own turn (another seat's key in that turn ignored), a race,
// standings alike on every page and on every canvas the rasteriser's picture of its cells, a
// save by the host, a page cut off that comes back to its seat, and the farewell on every page;
// then people coming and going: a seat list pushed live and right after a refusal, a tab closed
// mid-bet and its seat link reopened, an away player's turn passed, a silent link shown and
// recovered, the host leaving at the standings, the host's panel, and no request answered 404.
//   MG_WEB_BUILD=build-web MG_TABLE_PROGRAM=build/mudglider-table node --test tests/web/table_e2e.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { devices } from "playwright-core";
import { build, rasterised, startBrowser, waitFor } from "./lib.mjs";

const program = resolve(process.env.MG_TABLE_PROGRAM ?? join(build, "../build/mudglider-table"));
const images = resolve(process.env.MG_TABLE_IMAGES ?? join(program, "../run"));

let browser;
let folder;
let tableProcess;
let hostOutput = "";
const cleanups = [];

function shotPath(name) {
  const shots = join(build, "shots");
  mkdirSync(shots, { recursive: true });
  return join(shots, name);
}

// The table in a scratch game folder, at a free port of 127.0.0.1; its terminal's first
// screen gives the address and the code.
async function startTable(options = []) {
  folder = mkdtempSync(join(tmpdir(), "mudglider-table-e2e-"));
  for (let n = 1; n <= 5; n++) copyFileSync(join(images, `GLID${n}.SCN`), join(folder, `GLID${n}.SCN`));
  hostOutput = "";
  tableProcess = spawn(program, ["--dir", folder, "--page", build, "--listen", "127.0.0.1:0", ...options],
                       { stdio: ["ignore", "pipe", "inherit"] });
  const started = { process: tableProcess, folder };
  cleanups.push(() => {
    if (started.process.exitCode === null) process.kill(started.process.pid, "SIGKILL");
    rmSync(started.folder, { recursive: true, force: true });
  });
  tableProcess.stdout.on("data", (chunk) => { hostOutput += chunk; });
  await waitFor("the table's first screen", () => /Code: {2}[A-Z0-9]{10}/.test(hostOutput) &&
                                                   /http:\/\/127\.0\.0\.1:\d+\//.test(hostOutput));
  return {
    code: hostOutput.match(/Code: {2}([A-Z0-9]{10})/)[1],
    base: hostOutput.match(/(http:\/\/127\.0\.0\.1:\d+)\//)[1],
  };
}

before(async () => {
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  for (const cleanup of cleanups) cleanup();
});

// Every response of status 404 any page of the test was given.
const notFound = [];

async function openPage(url, options = {}) {
  const context = options.context ?? await browser.newContext(options.phone ? { ...devices["Pixel 5"] }
                                                                            : { viewport: { width: 1024, height: 800 } });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("page error:", error.message));
  page.on("response", (response) => { if (response.status() === 404) notFound.push(response.url()); });
  await page.goto(url);
  return page;
}

// A TCP relay to the table that can go silent (its link delivers nothing either way, as a
// phone's Wi-Fi that drops out does) and come back, delivering what waited.
async function startRelay(port) {
  const relay = { silent: false, pairs: new Set() };
  const server = net.createServer((client) => {
    const upstream = net.connect(port, "127.0.0.1");
    const pair = { client, upstream, up: [], down: [] };
    relay.pairs.add(pair);
    client.on("data", (data) => (relay.silent ? pair.up.push(data) : upstream.write(data)));
    upstream.on("data", (data) => (relay.silent ? pair.down.push(data) : client.write(data)));
    const end = () => {
      client.destroy();
      upstream.destroy();
      relay.pairs.delete(pair);
    };
    for (const socket of [client, upstream]) {
      socket.on("close", end);
      socket.on("error", end);
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  cleanups.push(() => server.close());
  relay.base = `http://127.0.0.1:${server.address().port}`;
  relay.silence = () => { relay.silent = true; };
  relay.speak = () => {
    relay.silent = false;
    for (const pair of relay.pairs) {
      for (const data of pair.up.splice(0)) pair.upstream.write(data);
      for (const data of pair.down.splice(0)) pair.client.write(data);
    }
  };
  return relay;
}

async function rows(page) {
  return page.evaluate(() => {
    const table = Module.table;
    if (!table || table.frames === 0) return [];
    const cells = table.cells();
    const out = [];
    for (let row = 0; row < 25; row++) {
      let text = "";
      for (let column = 0; column < 80; column++) {
        const byte = cells[row * 160 + column * 2];
        text += byte >= 32 && byte < 127 ? String.fromCharCode(byte) : "?";
      }
      out.push(text);
    }
    return out;
  });
}

async function textAt(page, row, column, length) {
  const all = await rows(page);
  return all.length ? all[row - 1].substr(column - 1, length) : "";
}

async function waitForText(page, row, column, text, seconds = 10) {
  await waitFor(`"${text}" at row ${row}, column ${column}`,
                async () => (await textAt(page, row, column, text.length)) === text, seconds);
}

async function raceOver(page) {
  const all = await rows(page);
  if (!all.length || !all[1].includes("AND THEY'RE OFF!")) return false;
  return [5, 7, 9, 11, 13, 15, 17, 19, 21].some((row) => all[row - 1].substr(1, 68) === ".".repeat(68));
}

// The canvas holds exactly the rasteriser's picture of the cells the page holds.
async function expectRasterisersPicture(page, what) {
  const { scene, cells, pixels } = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    return {
      scene: { ...Module.table.scene },
      cells: Module.table.cells(),
      pixels: Array.from(canvas.getContext("2d").getImageData(0, 0, 720, 400).data),
    };
  });
  const expected = rasterised(scene, cells);
  let differing = 0;
  for (let i = 0; i < 720 * 400; i++) {
    if (pixels[4 * i] !== expected[3 * i] || pixels[4 * i + 1] !== expected[3 * i + 1] ||
        pixels[4 * i + 2] !== expected[3 * i + 2]) differing++;
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ from the rasteriser's picture`);
  return cells;
}

async function cellPoint(page, row, column) {
  const box = await page.locator("#screen").boundingBox();
  return { x: box.x + (column - 0.5) * box.width / 80, y: box.y + (row - 0.5) * box.height / 25 };
}

test("a whole game at a table of five seats and two watchers", async () => {
  const { code, base } = await startTable();
  const names = ["ANN", "BOB", "CLEO", "DAVE", "EVE"];
  const seats = [];
  // Seat 1 by its own link; seat 2 through the seat list; seat 3 typing the code; seat 4 by
  // link; seat 5 a phone by link.
  seats[0] = await openPage(`${base}/?seat=1#${code}`);
  seats[1] = await openPage(`${base}/#${code}`);
  await waitFor("the seat list", () => seats[1].evaluate(() => Module.table.state === "choosing"));
  await seats[1].getByRole("button", { name: "Player 2", exact: true }).click();
  seats[2] = await openPage(`${base}/`);
  await waitFor("the code's form", () => seats[2].evaluate(() => Module.table.state === "code"));
  await seats[2].locator("#table-code").fill(code.slice(0, 5).toLowerCase() + "-" + code.slice(5));
  await seats[2].locator("#table-code").press("Enter");
  await waitFor("the seat list", () => seats[2].evaluate(() => Module.table.state === "choosing"));
  await seats[2].getByRole("button", { name: "Player 3", exact: true }).click();
  seats[3] = await openPage(`${base}/?seat=4#${code}`);
  seats[4] = await openPage(`${base}/?seat=5#${code}`, { phone: true });
  const watchers = [await openPage(`${base}/?seat=watch#${code}`), await openPage(`${base}/?seat=watch#${code}`)];
  const everyone = [...seats, ...watchers];
  for (const [i, page] of seats.entries()) {
    await waitFor(`seat ${i + 1}`, () => page.evaluate((seat) => Module.table.state === "playing" &&
                                                        Module.table.seat === seat, i + 1));
  }
  for (const page of everyone) await waitForText(page, 1, 58, "MAIN MENU");
  assert.match(await watchers[0].locator("footer").textContent(), /Watching/);
  await waitFor("the host's seat list", () => (hostOutput.match(/Player \d +connected/g) ?? []).length >= 5);

  // Five players; each name typed on its own page. A key from the host in player 2's prompt
  // goes nowhere.
  const host = seats[0];
  for (let i = 0; i < 4; i++) await host.keyboard.press("p");
  await waitForText(host, 4, 13, " 5 ");
  await host.keyboard.press("n");
  const prompts = ["Player one's name?", "Player two's name?", "Player three's name?",
                   "Player four's name?", "Player five's name?"];
  for (const [i, page] of seats.entries()) {
    await waitForText(page, 11, 17, prompts[i]);
    await waitFor("the turn line", async () => /your turn/.test(await page.locator("footer").textContent()));
    if (i === 1) {
      await waitFor("the host's turn line", async () => /Player 2's turn/.test(await host.locator("footer").textContent()));
      await host.keyboard.type("zz");
    }
    // The phone's keyboard comes up for its own name and for no one else's.
    if (i === 3) assert.equal(await seats[4].evaluate(() => Module.web.lineKind), 0, "the phone typed in another's turn");
    if (i === 4) {
      await waitFor("the phone's keyboard", () => page.evaluate(() => Module.web.lineKind === 1 &&
                                                                   document.activeElement.id === "typing"));
    }
    await page.keyboard.type(names[i].toLowerCase());
    await page.keyboard.press("Enter");
  }
  for (const page of everyone) {
    for (const [i, name] of names.entries()) await waitForText(page, 13 + i, 39, name + " ");
  }

  // One watcher turns the race caller's voice on: its page's choice, no other page's.
  await watchers[0].locator("#voice").click();

  // Each bets on its own turn from its own page; the phone taps horse 1's box. A digit from
  // the previous player during the next one's turn is ignored.
  await host.keyboard.press("n");
  for (const [i, page] of seats.entries()) {
    await waitForText(page, 24, 35, `${names[i]}'S TURN`);
    if (i > 0) {
      await seats[i - 1].keyboard.press("9");
      await new Promise((done) => setTimeout(done, 150));
      assert.equal(await textAt(page, 24, 35, names[i].length + 7), `${names[i]}'S TURN`, "another seat's key acted");
    }
    if (i === 4) {
      const { x, y } = await cellPoint(page, 4, 28);
      await page.touchscreen.tap(x, y);
    } else {
      await page.keyboard.press(String(i + 1));
    }
    await waitForText(page, 24, 15, "You have $1000. How much shall you wager? $");
    await page.keyboard.type("50");
    await page.keyboard.press("Enter");
  }
  await page_screenshot(seats[4], "table-phone-race.png", 1500);
  for (const page of everyone) await waitFor("a horse at the finish", () => raceOver(page), 60);
  await host.keyboard.press("Enter");
  for (const page of everyone) {
    await waitFor("the standings", async () => (await rows(page))[0]?.includes("Wins!"));
  }
  // Every page heard the race called, its winner and each player's result, and shows the last.
  for (const [i, page] of everyone.entries()) {
    await waitFor(`page ${i + 1}'s results`, () => page.evaluate(() => /^EVE (wins|loses) \$/.test(Module.web.announced.at(-2) ?? "")));
    const said = await page.evaluate(() => [...Module.web.announced]);
    assert.ok(said.includes("And they're off!"), `page ${i + 1}: the start`);
    assert.ok(said.some((text) => / wins!$/.test(text)), `page ${i + 1}: the winner`);
    for (const name of names) assert.ok(said.some((text) => text.startsWith(`${name} wins $`) || text.startsWith(`${name} loses $50`)), `page ${i + 1}: ${name}`);
    assert.match(await page.locator("#caller").textContent(), /^EVE (wins|loses) \$/);
  }
  assert.ok(await watchers[0].evaluate(() => Module.web.spoken.includes("And they're off!")), "the voice of the page that chose it");
  assert.deepEqual(await watchers[1].evaluate(() => Module.web.spoken), [], "no voice where it is off");

  // Alike on every page, and each canvas the rasteriser's picture of its cells.
  const standings = await expectRasterisersPicture(host, "the host");
  for (const [i, page] of everyone.entries()) {
    await waitFor(`page ${i + 1} alike`, async () =>
      JSON.stringify(await page.evaluate(() => Module.table.cells())) === JSON.stringify(standings));
    await expectRasterisersPicture(page, `page ${i + 1}`);
  }
  await seats[4].screenshot({ path: shotPath("table-phone-standings.png") });

  // A save by the host, into the table's game folder.
  await host.keyboard.press("v");
  await waitForText(host, 11, 30, "FILE NAME (NO EXTENSION): ");
  await host.keyboard.type("table");
  await host.keyboard.press("Enter");
  await waitForText(host, 11, 30, "FILE SAVED");
  assert.ok(existsSync(join(folder, "TABLE.GL!")), "the save is not in the table's folder");

  // Player 3's page loses its connection and comes back to its seat; player 4's is reloaded.
  await seats[2].evaluate(() => Module.table.cutOff());
  await waitFor("seat 3 back", () => seats[2].evaluate(() => Module.table.state === "playing" &&
                                                      Module.table.seat === 3 && Module.table.frames > 1));
  await seats[3].reload();
  await waitFor("seat 4 back", () => seats[3].evaluate(() => Module.table?.state === "playing" &&
                                                      Module.table.seat === 4));
  await waitForText(seats[3], 11, 30, "FILE SAVED");

  // The host quits: the farewell on every page, and the table ends well.
  await host.keyboard.press("q");
  await waitForText(host, 5, 27, "DO YOU REALLY WANT TO QUIT?");
  const ended = new Promise((done) => tableProcess.once("exit", (status) => done(status)));
  await host.keyboard.press("y");
  for (const [i, page] of everyone.entries()) {
    await waitFor(`the farewell on page ${i + 1}`, () => page.evaluate(() => Module.table.state === "ended"));
    assert.match(await page.locator("#message").textContent(), /Thank you for playing Mud Glider\./);
  }
  assert.equal(await ended, 0);
  assert.match(hostOutput, /Thank you for playing Mud Glider\./);
});

async function page_screenshot(page, name, delay) {
  await new Promise((done) => setTimeout(done, delay));
  await page.screenshot({ path: shotPath(name) });
}

// What a page of the table shows outside the game's screen.
async function tableView(page) {
  return page.evaluate(() => {
    const table = Module.table;
    return {
      state: table?.state, seat: table?.seat, keysSeat: table?.keysSeat, lost: table?.lost,
      banner: table?.banner ?? "", vibrations: table?.vibrations ?? 0, frames: table?.frames ?? 0,
      footer: document.querySelector("footer").textContent,
      lostLine: document.getElementById("table-lost")?.textContent ?? "",
      panel: document.getElementById("table-panel")?.style.display === "flex" ?
        document.getElementById("table-panel").textContent : "",
    };
  });
}

async function waitForView(page, what, check, seconds = 10) {
  let last;
  try {
    await waitFor(what, async () => check(last = await tableView(page)), seconds);
  } catch (error) {
    throw new Error(`${error.message}; the page showed ${JSON.stringify(last)}`);
  }
}

test("people come and go at a table of five seats, a watcher and a page at the seat list", async () => {
  const { code, base } = await startTable(["--away-turn", "5"]);
  const port = Number(base.split(":")[2]);
  const relay = await startRelay(port);
  notFound.length = 0;
  const host = await openPage(`${base}/?seat=1#${code}`);
  const bob = await openPage(`${base}/?seat=2#${code}`);
  // A page at the seat list, opened before seats 3 to 5 are taken: its list follows them live.
  const lister = await openPage(`${base}/#${code}`);
  await waitForView(lister, "the seat list", (v) => v.state === "choosing" && /Player 2 \(taken\)/.test(v.panel));
  const cleoContext = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  let cleo = await openPage(`${base}/?seat=3#${code}`, { context: cleoContext });
  const dave = await openPage(`${base}/?seat=4#${code}`);
  const eve = await openPage(`${relay.base}/?seat=5#${code}`, { phone: true });
  const watcher = await openPage(`${base}/?seat=watch#${code}`);
  const players = [host, bob, cleo, dave, eve];
  for (const [i, page] of players.entries()) {
    await waitForView(page, `seat ${i + 1}`, (v) => v.state === "playing" && v.seat === i + 1);
  }
  await waitForView(lister, "seats 3 to 5 taken on the list without a reload",
                    (v) => /Player 3 \(taken\)/.test(v.panel) && /Player 5 \(taken\)/.test(v.panel));
  // Someone else opening a taken seat's link is told so, with the list as it is.
  const stranger = await openPage(`${base}/?seat=3#${code}`);
  await waitForView(stranger, "the refusal", (v) => v.state === "choosing" && /Player 3's seat is taken/.test(v.panel));
  assert.equal(await stranger.locator('#table-panel button[data-seat="3"]').isDisabled(), true,
               "the list after a refusal shows seat 3 free");
  assert.equal(await stranger.locator('#table-panel button[data-seat="1"]').isDisabled(), true);
  await stranger.context().close();
  for (const page of [...players, watcher]) await waitForText(page, 1, 58, "MAIN MENU");
  assert.deepEqual(notFound, [], "requests answered 404");

  // A game of four: Player 5 is told they play from the next new game.
  for (let i = 0; i < 3; i++) await host.keyboard.press("p");
  await waitForText(host, 4, 13, " 4 ");
  await host.keyboard.press("n");
  const names = ["ANN", "BOB", "CLEO", "DAVE"];
  for (const [i, page] of players.slice(0, 4).entries()) {
    await waitForText(page, 11, 17, ["Player one's name?", "Player two's name?", "Player three's name?", "Player four's name?"][i]);
    await waitForView(page, "the name's banner", (v) => v.banner.startsWith("YOUR TURN: type your name"));
    await page.keyboard.type(names[i].toLowerCase());
    await page.keyboard.press("Enter");
  }
  await waitForView(eve, "the late joiner's note", (v) => /This game has 4 players: you play from the next new game/.test(v.banner));
  await waitForView(lister, "seat 5 shown beyond the game", (v) => /Player 5 \(taken\) . not in this game of 4/.test(v.panel));

  // The bets: each player's banner names them and the horse they stake on.
  await host.keyboard.press("n");
  for (const [i, page] of [host, bob].entries()) {
    await waitForView(page, `${names[i]}'s banner`, (v) => v.banner.startsWith(`YOUR TURN, ${names[i]}`) && v.vibrations > 0);
    assert.match((await tableView(page)).footer, new RegExp(`your turn, ${names[i]}`));
    await page.keyboard.press(String(i + 1));
    await waitForView(page, "the stake's banner", (v) => /Horse \d, [A-Za-z .']+, odds (8|9|10|11)$/.test(v.banner));
    await page.keyboard.type("50");
    await page.keyboard.press("Enter");
  }
  await waitForView(watcher, "the watcher's footer naming CLEO", (v) => /CLEO's turn/.test(v.footer));
  await waitForView(cleo, "CLEO's banner", (v) => v.banner.startsWith("YOUR TURN, CLEO"));
  await cleo.keyboard.press("5");
  await waitForView(cleo, "the stake on horse 5", (v) => /Horse 5, Santa's Little Helper, odds (8|9|10|11)/.test(v.banner));
  // CLEO closes the tab mid-bet and opens her seat's link again in the same browser.
  await cleo.close();
  const reopened = Date.now();
  cleo = await openPage(`${base}/?seat=3#${code}`, { context: cleoContext });
  await waitForView(cleo, "CLEO's seat back", (v) => v.state === "playing" && v.seat === 3 && v.frames > 0, 5);
  const back = Date.now() - reopened;
  assert.ok(back < 2000, `the seat came back after ${back} ms`);
  await waitForView(cleo, "the stake's banner again", (v) => /Horse 5, Santa's Little Helper/.test(v.banner));
  await cleo.keyboard.type("50");
  await cleo.keyboard.press("Enter");
  // Another tab of her browser that opens the watchers' link watches: her seat stays in her tab.
  const cleoWatching = await openPage(`${base}/?seat=watch#${code}`, { context: cleoContext });
  await waitForView(cleoWatching, "a watcher in CLEO's browser", (v) => v.state === "playing" && v.seat === 6);
  assert.equal((await tableView(cleo)).state, "playing", "another tab of CLEO's browser took her seat");
  await cleoWatching.close();
  // DAVE's page is gone in his turn: after --away-turn 5 every page says his turn is played
  // from the host's keys, and the host bets for him.
  await waitForView(dave, "DAVE's banner", (v) => v.banner.startsWith("YOUR TURN, DAVE"));
  await dave.context().close();
  const gone = Date.now();
  for (const page of [host, bob, cleo, eve, watcher]) {
    await waitForView(page, "DAVE's turn passed", (v) => /DAVE is away: their turn is played from (your keys|Player 1's keys)/.test(v.banner), 12);
  }
  const passedAfter = (Date.now() - gone) / 1000;
  assert.ok(passedAfter >= 4 && passedAfter < 9, `DAVE's turn passed after ${passedAfter} s`);
  await host.keyboard.press("2");
  await waitForText(host, 24, 15, "You have $1000. How much shall you wager? $");
  await host.keyboard.type("50");
  await host.keyboard.press("Enter");
  await waitFor("a horse at the finish", () => raceOver(host), 60);

  // EVE's link goes silent: her page says so within 3 s, and comes back when it speaks again.
  relay.silence();
  const silenced = Date.now();
  await waitForView(eve, "the lost link", (v) => v.lost && /Connection lost, trying again/.test(v.lostLine), 5);
  const shownAfter = Date.now() - silenced;
  assert.ok(shownAfter <= 3800, `the lost link was shown after ${shownAfter} ms`);
  relay.speak();
  await waitForView(eve, "the link back", (v) => !v.lost && v.state === "playing" && v.seat === 5, 10);

  // The standings; the host leaves the seat there: BOB has the host's keys, every page says so,
  // and his keys act.
  await host.keyboard.press("Enter");
  for (const page of [host, bob, watcher]) {
    await waitFor("the standings", async () => (await rows(page))[0]?.includes("Wins!"));
  }
  await host.locator("#table-leave").click();
  await waitForView(host, "the host at the seat list", (v) => v.state === "choosing" && /Player 1 /.test(v.panel));
  await waitForView(bob, "the keys on BOB's page", (v) => /the host's keys are yours/.test(v.footer) &&
                                                          /Player 1 is away: the host's keys are yours/.test(v.banner));
  for (const page of [cleo, eve, watcher]) {
    await waitForView(page, "who has the keys", (v) => /Player 2 \(BOB\) has the host's keys/.test(v.footer + v.banner));
  }
  await bob.keyboard.press("n");
  for (const page of [bob, watcher]) await waitForText(page, 24, 35, "ANN'S TURN");

  // The page's licences come from the table.
  await watcher.locator("#licences").click();
  await waitFor("the licences", async () => /GNU General Public License/.test(await watcher.locator("#licence-text").textContent()));
  await watcher.keyboard.press("Escape");

  // The host's panel from the seat list: the join address and its QR code, DAVE's kept seat
  // freed, then the table ended; the pages at the seat list get the farewell too.
  await host.locator("#table-host-list").click();
  await waitFor("the host's panel", () => host.locator("#table-qr").isVisible());
  assert.equal(await host.locator("#table-join-link").textContent(), `${base}/#${code}`);
  const qr = await host.evaluate(() => ({ width: Module.table.panel.width, size: document.getElementById("table-qr").width }));
  assert.ok(qr.width >= 21 && qr.size % (qr.width + 8) === 0, "the QR code has no quiet zone of 4 modules");
  await host.locator("#table-free-4").click();
  await waitFor("seat 4 freed on the list", async () =>
    !(await lister.locator('#table-panel button[data-seat="4"]').isDisabled()));
  host.once("dialog", (dialog) => dialog.accept());
  await host.locator("#table-end").click();
  for (const [what, page] of [["the host at the list", host], ["the page at the list", lister], ["BOB", bob], ["the watcher", watcher]]) {
    await waitForView(page, `the farewell on ${what}`, (v) => v.state === "ended", 10);
    assert.match(await page.locator("#message").textContent(), /Thank you for playing Mud Glider\./);
  }
  assert.deepEqual(notFound, [], "requests answered 404");
});
