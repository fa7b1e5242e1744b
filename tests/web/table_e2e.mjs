// The network table end to end on 127.0.0.1: the real mudglider-table serving the browser
// build's page, five headless Chromium pages as the seats (the fifth an emulated phone that
// picks its horse by touch) and two watchers, playing a whole game: names typed each on its
// own page, bets each on its own turn (another seat's key in that turn ignored), a race,
// standings alike on every page and on every canvas the rasteriser's picture of its cells, a
// save by the host, a page cut off that comes back to its seat, and the farewell on every page.
//   MG_WEB_BUILD=build-web MG_TABLE_PROGRAM=build/mudglider-table node --test tests/web/table_e2e.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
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

function shotPath(name) {
  const shots = join(build, "shots");
  mkdirSync(shots, { recursive: true });
  return join(shots, name);
}

// The table in a scratch game folder, at a free port of 127.0.0.1; its terminal's first
// screen gives the address and the code.
async function startTable() {
  folder = mkdtempSync(join(tmpdir(), "mudglider-table-e2e-"));
  for (let n = 1; n <= 5; n++) copyFileSync(join(images, `GLID${n}.SCN`), join(folder, `GLID${n}.SCN`));
  tableProcess = spawn(program, ["--dir", folder, "--page", build, "--listen", "127.0.0.1:0"],
                       { stdio: ["ignore", "pipe", "inherit"] });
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
  if (tableProcess && tableProcess.exitCode === null) process.kill(tableProcess.pid, "SIGKILL");
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function openPage(url, options = {}) {
  const context = await browser.newContext(options.phone ? { ...devices["Pixel 5"] }
                                                          : { viewport: { width: 1024, height: 800 } });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("page error:", error.message));
  await page.goto(url);
  return page;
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
