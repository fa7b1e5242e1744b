// The page as a web app: played offline after one visit, installable by its manifest, its
// files downloaded and uploaded (checked), read by screen readers, left by the keyboard, and
// its licences shown.
//   MG_WEB_BUILD=build-web node --test tests/web/app_e2e.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  build, loadGame, newContext, newGame, openGame, saveGame, screenRows, serverAndBrowser, startServer,
  storedFolder, textAt, waitFor, waitForText, withContext,
} from "./lib.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const shared = serverAndBrowser();

// The page's offline copy in place: its worker controls the page and its cache holds the files.
async function offlineReady(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await waitFor("the worker in control", () => page.evaluate(() => navigator.serviceWorker.controller !== null));
  return page.evaluate(async () => {
    const names = (await caches.keys()).filter((name) => name.startsWith("mudglider-"));
    const cache = await caches.open(names[0]);
    return { caches: names, files: (await cache.keys()).map((request) => new URL(request.url).pathname).sort() };
  });
}

test("after one visit the page loads and plays with the network cut, and finds its saves", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    const kept = await offlineReady(page);
    assert.equal(kept.caches.length, 1);
    for (const file of ["/index.html", "/page.js", "/mudglider.js", "/mudglider.wasm", "/mudglider.data",
                        "/manifest.webmanifest", "/favicon.ico", "/icon-192.png", "/licences.txt"]) {
      assert.ok(kept.files.includes(file), `${file} kept: ${kept.files}`);
    }
    await newGame(page, "trip");
    await saveGame(page, "trip");
    await context.setOffline(true);
    await page.reload();
    await waitForText(page, 1, 58, "MAIN MENU");
    assert.equal(await loadGame(page, "trip"), "TRIP");
    // Plays on: the next race's board.
    await page.keyboard.press("n");
    await waitForText(page, 24, 35, "TRIP'S TURN");
    // And a second tab opened offline too.
    const second = await openGame(context, shared.server.url);
    assert.equal(await second.evaluate(() => navigator.onLine), false);
  });
});

test("a new build replaces the offline copy whole on the next visit", async () => {
  // The page served from a copy of its folder, which then becomes the next build: another
  // worker version and a page.js of its own.
  const folder = mkdtempSync(join(tmpdir(), "mudglider-site-"));
  cpSync(join(build, "dist"), folder, { recursive: true });
  const site = await startServer({}, folder);
  try {
    await withContext(shared.browser, async (context) => {
      const page = await openGame(context, site.url);
      const first = await offlineReady(page);
      const worker = readFileSync(join(folder, "sw.js"), "utf8");
      writeFileSync(join(folder, "sw.js"), worker.replace(/const kVersion = "[^"]*";/, 'const kVersion = "next";'));
      writeFileSync(join(folder, "page.js"), readFileSync(join(folder, "page.js"), "utf8") + "\nwindow.nextBuild = true;\n");
      // This visit is still the old build's, whole; the next worker fills its cache meanwhile.
      await page.reload();
      await waitForText(page, 1, 58, "MAIN MENU");
      assert.equal(await page.evaluate(() => window.nextBuild), undefined);
      await waitFor("the next build's cache alone", () => page.evaluate(async () =>
        JSON.stringify((await caches.keys()).filter((name) => name.startsWith("mudglider-"))) === '["mudglider-next"]'), 20);
      const next = await page.evaluate(async () => {
        const cache = await caches.open("mudglider-next");
        return (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
      });
      assert.deepEqual(next, first.files);
      // The next visit, offline, is the next build's, all of it.
      await context.setOffline(true);
      await page.reload();
      await waitForText(page, 1, 58, "MAIN MENU");
      assert.equal(await page.evaluate(() => window.nextBuild), true);
    });
  } finally {
    site.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the manifest is valid and the page installable, with its icons", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    await offlineReady(page);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    const errors = installabilityErrors.map((error) => error.errorId).filter((id) => id !== "in-incognito");
    assert.deepEqual(errors, []);
    const manifest = await page.evaluate(async () => (await fetch("manifest.webmanifest")).json());
    assert.equal(manifest.name, "Mud Glider");
    assert.ok(["standalone", "fullscreen"].includes(manifest.display));
    // Each icon is a picture of the size it claims.
    for (const icon of manifest.icons) {
      const size = await page.evaluate(async (src) => {
        const bitmap = await createImageBitmap(await (await fetch(src)).blob());
        return `${bitmap.width}x${bitmap.height}`;
      }, icon.src);
      assert.equal(size, icon.sizes);
    }
    const favicon = await page.evaluate(async () => (await fetch("favicon.ico")).status);
    assert.equal(favicon, 200);
    // The folder to serve holds exactly what the worker keeps, and the worker.
    const worker = readFileSync(join(build, "dist", "sw.js"), "utf8");
    const keptFiles = JSON.parse(worker.match(/const kFiles = (\[.*\]);/)[1]);
    assert.deepEqual(readdirSync(join(build, "dist")).sort(),
                     [...keptFiles, "sw.js"].sort());
  });
});

// Your files: the dialog's download of one file, and uploads through its file field. Closed by a
// click, the dialog gives the keys back to the game.
async function closedForTheGame(page) {
  await page.locator("#files-dialog form button").click();
  await waitFor("the game's focus", () => page.evaluate(() => document.activeElement.id === "screen"));
}

async function download(page, name) {
  await page.locator("#files").click();
  const [file] = await Promise.all([page.waitForEvent("download"), page.locator("#file-list a", { hasText: name }).click()]);
  const bytes = readFileSync(await file.path());
  await closedForTheGame(page);
  return { name: file.suggestedFilename(), bytes };
}

async function upload(page, files) {
  await page.locator("#files").click();
  await page.locator("#upload-file").setInputFiles(files.map(({ name, bytes }) => ({
    name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes),
  })));
  const said = await waitFor("the upload's answer", async () => (await page.locator("#upload-result").innerText()) || false);
  await closedForTheGame(page);
  return said;
}

test("a save carried from one browser to another, and one from the terminal game, load with their money", async () => {
  let carried;
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    await newGame(page, "carl");
    await page.keyboard.press("n");
    await waitForText(page, 24, 35, "CARL'S TURN");
    await page.keyboard.press("3");
    await waitForText(page, 24, 15, "You have $1000.");
    await page.keyboard.type("250");
    await page.keyboard.press("Enter");
    await waitFor("the race", async () => (await screenRows(page))[1].includes("AND THEY'RE OFF!"));
    await page.keyboard.press("Escape");
    await waitFor("the standings", async () => (await screenRows(page))[0].includes("Wins!"));
    assert.equal((await textAt(page, 13, 58, 14)).trim(), "$ 750");
    // The race broken off and the result are said to screen readers.
    await waitFor("the result said", () => page.evaluate(() => Module.web.announced.includes("The race is broken off.") &&
                                                               Module.web.announced.includes("CARL has $750")));
    await saveGame(page, "carry");
    carried = await download(page, "CARRY.GL!");
    assert.equal(carried.name, "CARRY.GL!");
    assert.equal(carried.bytes.toString("latin1"), (await storedFolder(page))["CARRY.GL!"]);
  });
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    const terminal = readFileSync(join(here, "fixtures", "TERMINAL.GL!"));
    const said = await upload(page, [carried, { name: "terminal.gl!", bytes: terminal }]);
    assert.match(said, /CARRY\.GL!: taken as CARRY\.GL!/);
    assert.match(said, /terminal\.gl!: taken as TERMINAL\.GL!/);
    assert.equal(await loadGame(page, "carry"), "CARL");
    assert.equal((await textAt(page, 13, 58, 14)).trim(), "$ 750");
    await page.keyboard.press("m");
    await waitForText(page, 1, 58, "MAIN MENU");
    assert.equal(await loadGame(page, "terminal"), "ANNA");
    assert.equal((await textAt(page, 13, 58, 14)).trim(), "$ 900");
    // The second name holds a code-page-437 letter, read back as the terminal game wrote it.
    assert.equal(await textAt(page, 14, 39, 6), "BOB ?U");
    await waitFor("the name as text", async () => /BOB \u00d1U/.test(await page.locator("#screen-text").textContent()));
    // A reload finds the uploads kept.
    await page.reload();
    await waitForText(page, 1, 58, "MAIN MENU");
    assert.equal(await loadGame(page, "carry"), "CARL");
  });
});

test("uploads the game cannot read, or far too large, are refused; a name already there is asked about", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    await newGame(page, "kept");
    await saveGame(page, "kept");
    const before = await storedFolder(page);
    const garbage = Buffer.from(Array.from({ length: 600 }, (_, i) => (i * 7919) % 256));
    const huge = Buffer.alloc(3 * 1024 * 1024, 0x31);
    let said = await upload(page, [
      { name: "KEPT.GL!", bytes: garbage },
      { name: "GLID.CFG", bytes: Buffer.from("not settings\r\n") },
      { name: "BIG.GL!", bytes: huge },
      { name: "photo.jpg", bytes: Buffer.from(" 1 \r\n\"A\", 5 \r\n") },
    ]);
    assert.match(said, /KEPT\.GL!: refused, not a saved game the game can read/);
    assert.match(said, /GLID\.CFG: refused, not a settings file the game can read/);
    assert.match(said, /BIG\.GL!: refused, 3145728 bytes is far too large/);
    assert.match(said, /photo\.jpg: refused, not a name the game uses/);
    assert.deepEqual(await storedFolder(page), before, "nothing changed");

    // A readable save under a name already there: kept when the player says no, replaced on yes.
    const other = readFileSync(join(here, "fixtures", "TERMINAL.GL!"));
    page.once("dialog", (dialog) => dialog.dismiss());
    said = await upload(page, [{ name: "kept.GL!", bytes: other }]);
    assert.match(said, /kept\.GL!: not taken, KEPT\.GL! kept as it was/);
    assert.deepEqual(await storedFolder(page), before);
    page.once("dialog", (dialog) => dialog.accept());
    said = await upload(page, [{ name: "KEPT.GL!", bytes: other }]);
    assert.match(said, /KEPT\.GL!: taken as KEPT\.GL!/);
    assert.equal((await storedFolder(page))["KEPT.GL!"], other.toString("latin1"));
  });
});

test("screen readers read the screen's text and hear the prompts; the keyboard can leave the screen", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    // The text element holds the 25 rows' words as the cells hold them (code page 437 as
    // Unicode), without the frames' and blocks' glyphs.
    const readText = async () => {
      const snapshot = await page.locator("#screen-text").ariaSnapshot();
      return snapshot;
    };
    await waitFor("the screen's text", async () => (await readText()).includes("MAIN MENU"));
    const rows = await screenRows(page);
    const shown = await page.locator("#screen-text > div").allTextContents();
    assert.equal(shown.length, 25);
    // The cells' reader shows other glyphs than ASCII as "?": each row's words are its ASCII
    // words.
    shown.forEach((row, i) => {
      assert.doesNotMatch(row, /[\u2500-\u25ff]/, `row ${i + 1}`);
      for (const word of row.split(" ").filter((word) => /^[A-Za-z]+$/.test(word))) {
        assert.ok(rows[i].includes(word), `row ${i + 1}: ${word}`);
      }
    });
    assert.match(await readText(), /New game/);
    assert.equal(shown[0], "MAIN MENU");

    // A prompt is read out when it comes; so is the board's turn line.
    await page.keyboard.press("n");
    await waitFor("the prompt read out", () => page.evaluate(() => Module.web.announced.some((said) => said.includes("Player one's name?"))));
    await page.keyboard.type("reader");
    await page.keyboard.press("Enter");
    await waitForText(page, 13, 39, "READER");
    await page.keyboard.press("n");
    await waitFor("whose turn read out", () => page.evaluate(() => Module.web.announced.includes("READER's turn: pick a horse.")));
    assert.equal(await page.locator("#announce").getAttribute("aria-live"), "polite");

    // The game takes Tab; Ctrl+F6 leaves the screen for the footer, and Tab goes on from there.
    await page.locator("#screen").focus();
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    await page.keyboard.press("Control+F6");
    assert.equal(await page.evaluate(() => document.activeElement.id), "files");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "licences");
    // Keys there are the page's: Enter opens the licences, and the game hears nothing.
    const events = await page.evaluate(() => Module.web.events.length);
    await page.keyboard.press("Enter");
    await waitFor("the licences", async () => (await page.locator("#licence-text").innerText()).includes("GNU GENERAL PUBLIC LICENSE"));
    const licences = await page.locator("#licence-text").innerText();
    assert.match(licences, /MIT License/);
    assert.match(licences, /console-data/);
    assert.match(licences, /sources\.debian\.org\/src\/console-data/);
    assert.equal(await page.evaluate(() => Module.web.events.length), events);
    // Closed, the focus is back where it was; Shift+Tab goes back past the race caller's voice
    // to the screen, and the game has the keys again.
    await page.keyboard.press("Escape");
    assert.equal(await page.evaluate(() => document.activeElement.id), "licences");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "voice");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    await page.keyboard.press("1");
    await waitForText(page, 24, 15, "You have $1000.");
    const footer = await page.locator("#keeping").innerText();
    const persisted = await page.evaluate(() => navigator.storage.persisted());
    assert.match(footer, persisted ? /persistent storage granted/ : /persistent storage not granted/);
  });
});
