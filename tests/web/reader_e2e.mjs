// Everyone can follow the race: the game's announcements read by screen readers (a prompt's own
// words, the board's cursor, the bet, the race caller from the start to the winner before any
// key, each player's result), the race caller's line and voice, the screen's text without its
// frames, the canvas as an application, zoom allowed, the key pad answering clicks, Enter and
// Space, taps that land on the nearest line, and no axe-core violation on the menu, the board
// or the race.
//   MG_WEB_BUILD=build-web node --test tests/web/reader_e2e.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { devices } from "playwright-core";
import {
  cellPoint, openGame, screenRows, serverAndBrowser, textAt, waitFor, waitForText, withContext,
} from "./lib.mjs";

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const shared = serverAndBrowser();

const announced = (page) => page.evaluate(() => [...Module.web.announced]);
async function heard(page, text) {
  await waitFor(`"${text}" announced`, async () => (await announced(page)).includes(text));
}

// axe-core's violations on the page as it stands (rule ids), the canvas's picture aside.
async function axeViolations(page) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => axe.run(document, { resultTypes: ["violations"] }));
  return result.violations.map((violation) => `${violation.id} (${violation.nodes.length})`);
}

const kPictureGlyph = /[\u2500-\u25ff]/;

test("a race is said from the prompt to each player's result; the screen's text has no frames", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    // Zoom allowed, the canvas an application with its way out.
    const viewport = await page.locator('meta[name="viewport"]').getAttribute("content");
    assert.doesNotMatch(viewport, /user-scalable\s*=\s*no|maximum-scale/);
    assert.equal(await page.locator("#screen").getAttribute("role"), "application");
    assert.match(await page.locator("#screen").getAttribute("aria-label"), /Ctrl\+F6/);
    assert.match(await page.locator("#hint").textContent(), /Ctrl\+F6/);
    assert.equal(await page.locator("#announce").getAttribute("aria-live"), "polite");
    await heard(page, "Main menu");
    await heard(page, "New game");
    assert.deepEqual(await axeViolations(page), [], "axe at the menu");

    await page.keyboard.press("n");
    await heard(page, "Player one's name?");
    await page.keyboard.type("ann");
    await page.keyboard.press("Enter");
    await heard(page, "ANN has $1,000");
    await page.keyboard.press("n");
    await heard(page, "ANN's turn: pick a horse.");
    const odds = async (horse) => (await textAt(page, 4 * (horse > 5 ? horse - 5 : horse) + 1, horse > 5 ? 47 : 25, 3)).trim();
    await heard(page, `Horse 1, Mud Glider, odds ${await odds(1)}`);
    await page.keyboard.press("ArrowDown");
    await heard(page, `Horse 2, Swampy, odds ${await odds(2)}`);
    assert.deepEqual(await axeViolations(page), [], "axe at the board");
    const boardText = await page.locator("#screen-text").textContent();
    await waitFor("the board's text", async () => /TURN/.test(await page.locator("#screen-text").textContent()));
    assert.doesNotMatch(boardText, kPictureGlyph, "no frame glyph in the screen's text");

    await page.keyboard.press("5");
    await heard(page, "How much shall you wager? You have $1,000.");
    await page.keyboard.type("100");
    await page.keyboard.press("Enter");
    await heard(page, "ANN: $100 on horse 5");
    await heard(page, "And they're off!");
    assert.equal(await page.locator("#caller").textContent(), "And they're off!");
    // The screen's text follows the race, not the board it came from.
    await waitFor("the race's text", async () => /FINISH|OFF/.test(await page.locator("#screen-text").textContent()));
    assert.doesNotMatch(await page.locator("#screen-text").textContent(), kPictureGlyph);
    assert.deepEqual(await axeViolations(page), [], "axe at the race");

    // The winner is said at the finish, before any key, and the caller's line shows it.
    const said = await waitFor("the winner", async () => (await announced(page)).find((text) => / wins!$/.test(text)), 60);
    const rows = await screenRows(page);
    assert.ok(rows[1].includes("AND THEY'RE OFF!"), "still the race: no key pressed yet");
    assert.equal(await page.locator("#caller").textContent(), said);
    const winner = said.replace(/ wins!$/, "");
    const calls = (await announced(page)).filter((text) => / takes the lead, | leads, /.test(text));
    assert.ok(calls.length >= 1, "the lead called during the race");
    await heard(page, "Press a key for the standings.");
    await page.keyboard.press("Enter");
    await waitFor("the standings", async () => (await screenRows(page))[0].includes("Wins!"));
    assert.ok((await screenRows(page))[0].includes(winner), `the standings name ${winner}`);
    const result = await waitFor("ANN's result", async () => (await announced(page)).find((text) => /^ANN (wins|loses) /.test(text)));
    const money = (await textAt(page, 13, 58, 14)).trim().replace(/^\$\s*/, "");
    assert.match(result, new RegExp(`^ANN (wins \\$[\\d,]+|loses \\$100) and has \\$${Number(money).toLocaleString("en-US")}$`));
    assert.equal(await page.locator("#caller").textContent(), result, "the result on the caller's line");
  });
});

test("the voice is off until turned on, and stays as chosen", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    const voice = page.locator("#voice");
    assert.equal(await voice.getAttribute("aria-pressed"), "false");
    await voice.click();
    assert.equal(await voice.getAttribute("aria-pressed"), "true");
    await page.reload();
    await waitForText(page, 1, 58, "MAIN MENU");
    assert.equal(await page.locator("#voice").getAttribute("aria-pressed"), "true");
    // A race with the voice on: the caller's calls are spoken.
    await page.locator("#screen").focus();
    await page.keyboard.press("n");
    await waitForText(page, 11, 17, "Player one's name?");
    await page.keyboard.type("vox");
    await page.keyboard.press("Enter");
    await page.keyboard.press("n");
    await waitForText(page, 24, 35, "VOX'S TURN");
    await page.keyboard.type("1");
    await page.keyboard.type("50");
    await page.keyboard.press("Enter");
    await waitFor("the start spoken", () => page.evaluate(() => Module.web.spoken.includes("And they're off!")));
  });
});

test("on a phone the key pad answers clicks, Enter and Space, and a tap between lines takes the nearer", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    const down = page.locator('#keys [aria-label="Down"]');
    await down.click();
    await heard(page, "Players 1, 1 to 5");
    // As an assistive tool activates a button: its click alone.
    await page.locator('#keys [aria-label="Right"]').evaluate((button) => button.click());
    await waitForText(page, 4, 13, " 2 ");
    await down.focus();
    await page.keyboard.press("Enter");
    await heard(page, "Accuracy 50 %, 0 to 100");
    await page.keyboard.press(" ");
    await heard(page, "Speed 10, 0 to 100");
    // The blank row between Players and its range's row below Speed: a tap in the lower half of
    // row 3 is Players' (raised), in the upper half New game's.
    const { x, y } = await cellPoint(page, 3, 5);
    const box = await page.locator("#screen").boundingBox();
    const rowHeight = box.height / 25;
    await page.touchscreen.tap(x, y + rowHeight * 0.3);
    await waitForText(page, 4, 13, " 3 ");
    await page.touchscreen.tap(x, y - rowHeight * 0.3);
    await waitForText(page, 11, 17, "Player one's name?");
    // The footer is a short menu on a phone: its items open from it.
    assert.equal(await page.locator("#files").isVisible(), false);
    await page.locator("#footer-menu").click();
    assert.equal(await page.locator("#files").isVisible(), true);
    assert.equal(await page.locator("#keeping").isVisible(), true);
  }, { ...devices["Pixel 5"] });
});

test("on a phone the page does not move as it loads: the screen's box is the page's CSS", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await context.newPage();
    await page.addInitScript(() => {
      window.layoutShift = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.layoutShift += entry.value;
      }).observe({ type: "layout-shift", buffered: true });
    });
    await page.goto(shared.server.url);
    await waitForText(page, 1, 58, "MAIN MENU");
    await new Promise((done) => setTimeout(done, 500));
    const shift = await page.evaluate(() => window.layoutShift);
    assert.ok(shift < 0.1, `a layout shift of ${shift}`);
  }, { ...devices["Pixel 5"] });
});

test("after the farewell a button plays again", async () => {
  await withContext(shared.browser, async (context) => {
    const page = await openGame(context, shared.server.url);
    await page.keyboard.press("q");
    await heard(page, "DO YOU REALLY WANT TO QUIT?");
    await heard(page, "Leave the track, YES");
    await page.keyboard.press("y");
    const again = page.locator("#play-again");
    await waitFor("the button", () => again.isVisible());
    await Promise.all([page.waitForEvent("load"), again.click()]);
    await waitForText(page, 1, 58, "MAIN MENU");
  });
});
