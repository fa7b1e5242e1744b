// The game's page end to end in headless Chromium: served from the build folder on 127.0.0.1,
// played by keys and clicks, read back from the canvas. Each test has a fresh browser context
// (its own IndexedDB); a reload stays in the context, as a player's reload does.
//   MG_WEB_BUILD=build-web node --test tests/web/page_e2e.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import {
  build, canvasAndScene, cellPoint, clickCell, newContext, openGame, rasterised, screenRows,
  serverAndBrowser, textAt, waitFor, waitForText, withContext,
} from "./lib.mjs";

const shared = serverAndBrowser();

// Shots of the page for a person to look at, beside the build.
function shotPath(name) {
  const folder = join(build, "shots");
  mkdirSync(folder, { recursive: true });
  return join(folder, name);
}

// A horse at the finish: its lane's top row dotted all the way from the start (the lanes' top
// rows are 5, 7, ... 21, the track from column 2 to 69).
async function raceOver(page) {
  const rows = await screenRows(page);
  if (!rows.length || !rows[1].includes("AND THEY'RE OFF!")) return false;
  return [5, 7, 9, 11, 13, 15, 17, 19, 21].some((row) => rows[row - 1].substr(1, 68) === ".".repeat(68));
}

// The canvas holds exactly the rasteriser's picture of the scene it was drawn from, however
// many partial updates brought it there. Returns the scene.
async function expectRasterisersPicture(page) {
  const { scene, cells, pixels } = await canvasAndScene(page);
  const expected = rasterised(scene, cells);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < 720 * 400; i++) {
    if (pixels[4 * i] !== expected[3 * i] || pixels[4 * i + 1] !== expected[3 * i + 1] ||
        pixels[4 * i + 2] !== expected[3 * i + 2] || pixels[4 * i + 3] !== 255) {
      if (first < 0) first = i;
      differing++;
    }
  }
  assert.equal(differing, 0, `${differing} pixels differ, the first at x ${first % 720}, y ${Math.floor(first / 720)}`);
  return scene;
}

async function moneyOfPlayerOne(page) {
  return (await textAt(page, 13, 58, 14)).trim();
}

test("the page opens at the main menu and its canvas shows the rasteriser's pixels", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    const firstDraw = await page.evaluate(() => Module.web.firstDrawAt);
    console.log(`first screen ${firstDraw.toFixed(0)} ms after the page began loading`);
    assert.ok(firstDraw > 0 && firstDraw < 5000, `the first screen after ${firstDraw} ms`);
    // The page shows the screen, the race caller's line (empty before a race) and voice button,
    // and the footer line, nothing else (the screen's text for screen readers takes no room).
    const visible = await page.evaluate(() => [...document.body.querySelectorAll("*")]
      .filter((node) => node.checkVisibility() && node.getBoundingClientRect().width > 1 &&
                        node.children.length === 0)
      .map((node) => node.id || node.tagName.toLowerCase()));
    assert.deepEqual(visible.sort(), ["caller", "files", "hint", "keeping", "licences", "screen", "span", "span", "span", "voice"]);
    const box = await page.locator("#screen").boundingBox();
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `a 4:3 picture, not ${box.width} x ${box.height}`);

    // The pointer over a menu field shows its mark: the comparison covers it too.
    const { x, y } = await cellPoint(page, 4, 14);
    await page.mouse.move(x, y);
    await waitFor("the pointer's mark", () => page.evaluate(() => Module.web.scene.pointerShown === 1));
    const scene = await expectRasterisersPicture(page);
    assert.equal(scene.pointerShown, 1);
    assert.equal(scene.pointerRow, 4);
    assert.equal(scene.pointerColumn, 14);
    await page.screenshot({ path: shotPath("main-menu.png") });
  });
});

test("a game by keys and clicks: a bet, a race, a save, a reload and a load keep the money", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);

    // New game by keys. The page keeps Tab, Backspace and the F-keys from the browser: they
    // reach the game's line input instead of moving the focus, going back or reloading.
    await page.evaluate(() => { window.stillTheSamePage = true; });
    await page.keyboard.press("n");
    await waitForText(page, 11, 17, "Player one's name?");
    await page.keyboard.type("DUSTX");
    await page.keyboard.press("Backspace");
    await waitForText(page, 11, 38, "DUST ");
    const column = await page.evaluate(() => Module.web.scene.cursorColumn);
    await page.keyboard.press("Tab");
    await waitFor("the typing place moved on by Tab", () => page.evaluate(
      (before) => Module.web.scene.cursorColumn > before + 1, column));
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    const beepsBefore = await page.evaluate(() => Module.web.beeps);
    await page.keyboard.press("F5");
    await page.keyboard.press("ArrowUp");  // refused with a beep
    await waitFor("the beep", () => page.evaluate((before) => Module.web.beeps === before + 1, beepsBefore));
    await page.keyboard.press("Escape");  // clears the line
    await page.keyboard.type("dusty");
    await page.keyboard.press("Enter");
    await waitForText(page, 13, 39, "DUSTY");
    assert.equal(await page.evaluate(() => window.stillTheSamePage), true, "F5 reloaded the page");
    assert.equal(await moneyOfPlayerOne(page), "$ 1000");

    // The next race's board: a click on horse 1's box, a stake typed.
    await page.keyboard.press("n");
    await waitForText(page, 24, 35, "DUSTY'S TURN");
    await clickCell(page, 4, 28);
    await waitForText(page, 24, 15, "You have $1000. How much shall you wager? $");
    await page.keyboard.type("100");
    await page.keyboard.press("Enter");

    await waitFor("a horse at the finish", () => raceOver(page), 60);
    // The race drew its frames cell by cell; the picture is whole all the same. Waiting at the
    // finish, nothing blinks and nothing is drawn.
    await expectRasterisersPicture(page);
    const draws = await page.evaluate(() => Module.web.draws);
    await new Promise((done) => setTimeout(done, 1200));
    assert.equal(await page.evaluate(() => Module.web.draws), draws, "canvas updates while idle at the finish");
    await page.screenshot({ path: shotPath("finish.png") });
    await page.keyboard.press("Enter");
    await waitFor("the standings", async () => (await textAt(page, 13, 39, 5)) === "DUSTY" &&
                                               (await screenRows(page))[0].includes("Wins!"));
    const money = await moneyOfPlayerOne(page);
    assert.notEqual(money, "$ 1000", "the bet was settled");

    // Saved, then the page reloaded: a new game starts with the saved settings, and the load
    // finds the save in the browser's storage.
    await page.keyboard.press("v");
    await waitForText(page, 11, 30, "FILE NAME (NO EXTENSION): ");
    await page.keyboard.type("webgame");
    await page.keyboard.press("Enter");
    await waitForText(page, 11, 30, "FILE SAVED");
    assert.ok(await page.evaluate(() => Module.web.syncs > 0 && Module.web.syncFailures === 0));
    await page.reload();
    await waitForText(page, 1, 58, "MAIN MENU");
    await page.keyboard.press("l");
    await waitForText(page, 5, 25, "FILE NAME (NO EXTENSION): ");
    await page.keyboard.type("webgame");
    await page.keyboard.press("Enter");
    await waitFor("the loaded game's standings", async () => (await textAt(page, 13, 39, 5)) === "DUSTY");
    assert.equal(await moneyOfPlayerOne(page), money);
    await page.screenshot({ path: shotPath("loaded.png") });
  });
});

test("the settings saved with C are the next visit's, and Quit leaves the farewell on the page", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    assert.equal(await textAt(page, 4, 13, 3), " 1 ");
    await page.keyboard.press("p");
    await waitForText(page, 4, 13, " 2 ");
    const syncs = await page.evaluate(() => Module.web.syncs);
    await page.keyboard.press("c");
    // Kept once the file and then its folder have gone to IndexedDB.
    await waitFor("GLID.CFG kept", () => page.evaluate((before) => Module.web.syncs >= before + 2, syncs));
    await page.reload();
    await waitForText(page, 1, 58, "MAIN MENU");
    assert.equal(await textAt(page, 4, 13, 3), " 2 ", "the saved player count after a reload");

    await page.keyboard.press("q");
    await waitForText(page, 5, 27, "DO YOU REALLY WANT TO QUIT?");
    await page.keyboard.press("y");
    await waitFor("the game's end", () => page.evaluate(() => Module.web.ended));
    assert.equal(await page.evaluate(() => Module.web.exitStatus), 0);
    assert.equal(await page.locator("#screen").isVisible(), false, "the screen is gone");
    assert.equal((await page.locator("#message").innerText()).trim(), "Thank you for playing Mud Glider.");
    // Stopped: keys do nothing any more.
    await page.keyboard.press("n");
    assert.equal(await page.evaluate(() => Module.web.events.length), 0);
    await page.screenshot({ path: shotPath("farewell.png") });
  });
});

test("a save that IndexedDB refuses is reported as failed and leaves the stored files as they were", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    await page.keyboard.press("n");
    await waitForText(page, 11, 17, "Player one's name?");
    await page.keyboard.type("dusty");
    await page.keyboard.press("Enter");
    await waitForText(page, 13, 39, "DUSTY");
    // Every write to IndexedDB refused from here on, as by a full quota.
    await page.evaluate(() => { Module.web.sync = () => Promise.resolve(1); });
    await page.keyboard.press("v");
    await waitForText(page, 11, 30, "FILE NAME (NO EXTENSION): ");
    await page.keyboard.type("lost");
    await page.keyboard.press("Enter");
    await waitFor("the save's message", async () => !(await textAt(page, 11, 30, 26)).startsWith("FILE NAME"));
    assert.equal((await textAt(page, 11, 30, 20)).trim(), "SAVE FAILED");
    await page.reload();
    await waitForText(page, 1, 58, "MAIN MENU");
    await page.keyboard.press("l");
    await waitForText(page, 5, 25, "FILE NAME (NO EXTENSION): ");
    await page.keyboard.type("lost");
    await page.keyboard.press("Enter");
    await waitForText(page, 5, 25, "FILE NON-EXISTENT OR CORRUPT");
  });
});

test("a screen image that cannot be loaded ends the game with its message on the page", async () => {
  await withContext(shared.browser, async (context) => {
    // The packed data as built, but with screen images whose headers name no screen place.
    const script = readFileSync(join(build, "mudglider.js"), "utf8");
    const files = JSON.parse(script.match(/loadPackage\((\{"files":\[.*?\]),/)[1] + "}").files;
    const images = files.filter((file) => file.filename.endsWith(".SCN"));
    assert.equal(images.length, 5);
    await context.route("**/mudglider.data", async (route) => {
      const body = Buffer.from(await (await route.fetch()).body());
      for (const image of images) body.fill(0, image.start, image.start + 7);
      await route.fulfill({ body, contentType: "application/octet-stream" });
    });
    const page = await context.newPage();
    await page.goto(shared.server.url);
    await waitFor("the game's end", () => page.evaluate(() => window.Module?.web.ended));
    assert.equal(await page.locator("#screen").isVisible(), false, "the screen is gone");
    const message = (await page.locator("#message").innerText()).trim();
    assert.ok(message.length > 0 && !message.includes("stopped"), `the message on the page: "${message}"`);
    console.log(`the page says: ${message}`);
  });
});
