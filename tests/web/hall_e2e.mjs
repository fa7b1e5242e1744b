// The hall end to end on 127.0.0.1: the real mudglider-hall with real tables serving the
// browser build's page to headless Chromium. A page opens a table from the landing page and
// takes seat 1; a second page joins by typing the code; both play to the standings while a
// second table, opened at the same time, stays a game of its own; the host's page downloads the
// table's saved game and uploads one. Then a table's process is
// killed mid-race: its pages say the table has ended, and the other table and the landing
// page go on.
//   MG_WEB_BUILD=build-web MG_HALL_PROGRAM=build/mudglider-hall MG_TABLE_PROGRAM=build/mudglider-table \
//     node --test tests/web/hall_e2e.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build, shotPath, startBrowser, waitFor } from "./lib.mjs";

const tableProgram = resolve(process.env.MG_TABLE_PROGRAM ?? join(build, "../build/mudglider-table"));
const hallProgram = resolve(process.env.MG_HALL_PROGRAM ?? join(tableProgram, "../mudglider-hall"));

let browser;
let folder;
let hall;
let log = "";
let base;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "mudglider-hall-e2e-"));
  hall = spawn(hallProgram, ["--dir", folder, "--page", build, "--table", tableProgram, "--listen", "127.0.0.1:0",
                      "--tables-per-address", "8"],
               { stdio: ["ignore", "pipe", "pipe"] });
  hall.stdout.on("data", (chunk) => { log += chunk; });
  hall.stderr.on("data", (chunk) => { log += chunk; });
  await waitFor("the hall", () => /\(port \d+\)/.test(log));
  base = `http://127.0.0.1:${log.match(/\(port (\d+)\)/)[1]}`;
  browser = await startBrowser();
});

// The hall is ended by SIGTERM (it ends its tables itself), by its own id.
after(async () => {
  await browser?.close();
  if (hall && hall.exitCode === null && hall.signalCode === null) {
    const ended = new Promise((done) => hall.once("exit", done));
    process.kill(hall.pid, "SIGTERM");
    await Promise.race([ended, new Promise((done) => setTimeout(done, 5000))]);
    if (hall.exitCode === null && hall.signalCode === null) process.kill(hall.pid, "SIGKILL");
  }
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function newPage() {
  const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("page error:", error.message));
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

async function waitForText(page, row, column, text, seconds = 15) {
  await waitFor(`"${text}" at row ${row}, column ${column}`, async () => {
    const all = await rows(page);
    return all.length > 0 && all[row - 1].substr(column - 1, text.length) === text;
  }, seconds);
}

function playing(page, seat) {
  return waitFor(`seat ${seat}`, () => page.evaluate((s) => globalThis.Module?.table?.state === "playing" &&
                                                     Module.table.seat === s && Module.table.frames > 0, seat), 20);
}

// The landing page's button: the new table's page, at seat 1. Returns the page, the code and
// the table's process (from the hall's log).
async function openTable() {
  const page = await newPage();
  await page.goto(`${base}/`);
  const before = log.length;
  await page.getByRole("button", { name: "Open a table" }).click();
  await playing(page, 1);
  const { pathname, hash } = await page.evaluate(() => ({ pathname: location.pathname, hash: location.hash }));
  const code = pathname.match(/^\/t\/([2-9A-Z]{10})\/$/)[1];
  assert.equal(hash, "", "the host's key stays in the address bar");
  assert.equal(await page.locator("#table-join").textContent(), `${base}/t/${code}/`);
  await waitFor("the table's process", () => /a table opened \(process \d+\)/.test(log.slice(before)));
  const pid = Number(log.slice(before).match(/a table opened \(process (\d+)\)/)[1]);
  return { page, code, pid };
}

async function joinByCode(code, seat) {
  const page = await newPage();
  await page.goto(`${base}/`);
  await page.locator("#join-code").fill(code.slice(0, 5).toLowerCase() + " " + code.slice(5));
  await page.getByRole("button", { name: "Join" }).click();
  await waitFor("the seat list", () => page.evaluate(() => globalThis.Module?.table?.state === "choosing"), 20);
  await page.getByRole("button", { name: `Player ${seat}`, exact: true }).click();
  await playing(page, seat);
  return page;
}

async function raceOver(page) {
  const all = await rows(page);
  if (!all.length || !all[1].includes("AND THEY'RE OFF!")) return false;
  return [5, 7, 9, 11, 13, 15, 17, 19, 21].some((row) => all[row - 1].substr(1, 68) === ".".repeat(68));
}

test("a table opened from the landing page, joined by its code, played to the standings; a second apart", async () => {
  const { page: host, code } = await openTable();
  assert.ok(existsSync(join(folder, "tables", code)), "no folder for the table");
  const guest = await joinByCode(code, 2);
  const { page: otherHost, code: otherCode } = await openTable();
  assert.notEqual(otherCode, code);
  for (const page of [host, guest, otherHost]) await waitForText(page, 1, 58, "MAIN MENU");
  await host.screenshot({ path: shotPath("hall-host.png") });

  await host.keyboard.press("p");
  await waitForText(host, 4, 13, " 2 ");
  await host.keyboard.press("n");
  await waitForText(host, 11, 17, "Player one's name?");
  await host.keyboard.type("ann");
  await host.keyboard.press("Enter");
  await waitForText(guest, 11, 17, "Player two's name?");
  await guest.keyboard.type("bob");
  await guest.keyboard.press("Enter");
  await waitForText(host, 14, 39, "BOB ");
  await host.keyboard.press("n");
  await waitForText(host, 24, 35, "ANN'S TURN");
  await host.keyboard.press("1");
  await waitForText(host, 24, 15, "You have $1000. How much shall you wager? $");
  await host.keyboard.type("100");
  await host.keyboard.press("Enter");
  await waitForText(guest, 24, 35, "BOB'S TURN");
  await guest.keyboard.press("2");
  await waitForText(guest, 24, 15, "You have $1000. How much shall you wager? $");
  await guest.keyboard.type("50");
  await guest.keyboard.press("Enter");
  for (const page of [host, guest]) await waitFor("a horse at the finish", () => raceOver(page), 90);
  // The other table saw none of it.
  assert.equal((await rows(otherHost))[0].substr(57, 9), "MAIN MENU");
  await host.keyboard.press("Enter");
  for (const page of [host, guest]) {
    await waitFor("the standings", async () => (await rows(page))[0]?.includes("Wins!"), 20);
  }
  assert.deepEqual(await rows(guest), await rows(host));

  // The host saves the game and finds it among the table's files to download; an upload lands
  // in the table's folder. A guest's page has no such button.
  await host.keyboard.press("v");
  await waitForText(host, 11, 30, "FILE NAME (NO EXTENSION): ");
  await host.keyboard.type("derby");
  await host.keyboard.press("Enter");
  await waitForText(host, 11, 30, "FILE SAVED");
  await host.locator("#table-files").click();
  const link = host.locator("#table-file-list a", { hasText: "DERBY.GL!" });
  await link.waitFor();
  const [download] = await Promise.all([host.waitForEvent("download"), link.click()]);
  const saved = readFileSync(join(folder, "tables", code, "DERBY.GL!"));
  assert.deepEqual(readFileSync(await download.path()), saved);
  await host.locator("#table-upload").setInputFiles({ name: "copy.gl!", mimeType: "application/octet-stream", buffer: saved });
  await waitFor("the upload", async () => /taken/.test(await host.locator("#table-upload-result").textContent()));
  assert.deepEqual(readFileSync(join(folder, "tables", code, "COPY.GL!")), saved);
  assert.equal(await guest.locator("#table-files").count(), 0);

  await otherHost.keyboard.press("n");
  await waitForText(otherHost, 11, 17, "Player one's name?");
});

test("a table's process killed mid-race: its pages say so; the other table and the landing page go on", async () => {
  const { page: host, code, pid } = await openTable();
  const watcher = await newPage();
  await watcher.goto(`${base}/t/${code}/?seat=watch`);
  await playing(watcher, 6);
  const { page: otherHost } = await openTable();

  await host.keyboard.press("n");
  await waitForText(host, 11, 17, "Player one's name?");
  await host.keyboard.type("ann");
  await host.keyboard.press("Enter");
  await waitForText(host, 13, 39, "ANN ");
  await host.keyboard.press("n");
  await waitForText(host, 24, 35, "ANN'S TURN");
  await host.keyboard.press("3");
  await waitForText(host, 24, 15, "You have $1000. How much shall you wager? $");
  await host.keyboard.type("50");
  await host.keyboard.press("Enter");
  await waitFor("the race", async () => (await rows(watcher))[1]?.includes("AND THEY'RE OFF!"), 20);

  process.kill(pid, "SIGKILL");
  for (const page of [host, watcher]) {
    await waitFor("the table's end", () => page.evaluate(() => Module.table.state === "ended"), 20);
    assert.match(await page.locator("#message").textContent(), /This table has ended/);
  }
  await waitFor("the table's folder removed", () => !existsSync(join(folder, "tables", code)));
  // A page that comes to the ended table's address is told so.
  const late = await newPage();
  const answer = await late.goto(`${base}/t/${code}/`);
  assert.equal(answer.status(), 410);
  assert.match(await late.locator("#title").textContent(), /This table has ended/);

  // The other table plays on, and the landing page still opens tables.
  await otherHost.keyboard.press("n");
  await waitForText(otherHost, 11, 17, "Player one's name?");
  const { page: third } = await openTable();
  await waitForText(third, 1, 58, "MAIN MENU");
  assert.equal(hall.exitCode, null);
});
