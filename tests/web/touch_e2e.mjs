// The page on an emulated phone (touch, a phone's screen and user agent), upright and on its
// side: a whole game by touch alone, the name and the wager typed through the page's text
// field as the phone's keyboard types them, the on-screen keys, nothing scrolling or selecting
// under the fingers, and a pinch that zooms.
//   MG_WEB_BUILD=build-web node --test tests/web/touch_e2e.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { devices } from "playwright-core";
import {
  cellPoint, openGame, screenRows, serverAndBrowser, shotPath, textAt, waitFor, waitForText,
} from "./lib.mjs";

const shared = serverAndBrowser();

async function tapCell(page, row, column) {
  const { x, y } = await cellPoint(page, row, column);
  await page.touchscreen.tap(x, y);
}

// A press held on a cell for the given time, by the DevTools protocol's touch events.
async function holdCell(cdp, page, row, column, milliseconds) {
  const { x, y } = await cellPoint(page, row, column);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
  await new Promise((done) => setTimeout(done, milliseconds));
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

async function tapKey(page, name) {
  await page.locator(`#keys [aria-label="${name}"]`).tap();
}

async function raceOver(page) {
  const rows = await screenRows(page);
  if (!rows.length || !rows[1].includes("AND THEY'RE OFF!")) return false;
  return [5, 7, 9, 11, 13, 15, 17, 19, 21].some((row) => rows[row - 1].substr(1, 68) === ".".repeat(68));
}

// What the page's text field is doing: focused, and with which keyboard.
async function typingField(page) {
  return page.evaluate(() => ({ focused: document.activeElement?.id === "typing",
                                mode: document.getElementById("typing").inputMode }));
}

async function wager(page, stake) {
  await waitForText(page, 24, 15, "You have $");
  assert.deepEqual(await typingField(page), { focused: true, mode: "numeric" }, "the digits keyboard for the wager");
  await page.keyboard.insertText(String(stake));
  await page.keyboard.press("Enter");
}

for (const [orientation, device] of [["upright", devices["Pixel 5"]], ["on its side", devices["Pixel 5 landscape"]]]) {
  test(`a whole game by touch on a phone ${orientation}`, async () => {
    const context = await shared.browser.newContext({ ...device });
    try {
      const page = await openGame(context, shared.server.url);
      const cdp = await context.newCDPSession(page);
      const viewport = page.viewportSize();
      const screen = await page.locator("#screen").boundingBox();
      const keys = await page.locator("#keys").boundingBox();
      assert.ok(Math.abs(screen.width / screen.height - 4 / 3) < 0.01, `a 4:3 screen, not ${screen.width} x ${screen.height}`);
      for (const button of await page.locator("#keys button").all()) {
        const box = await button.boundingBox();
        assert.ok(box.width >= 44 && box.height >= 44, `a key of ${box.width} x ${box.height}`);
        assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height,
                  "a key outside the window");
      }
      if (viewport.width < viewport.height) {
        assert.ok(screen.width >= 0.95 * viewport.width, `the screen ${screen.width} px of ${viewport.width}`);
        assert.ok(keys.y >= screen.y + screen.height - 1, "the keys below the screen");
      } else {
        assert.ok(keys.x >= screen.x + screen.width - 1, "the keys beside the screen");
        const room = viewport.height - (await page.locator("footer").boundingBox()).height;
        assert.ok(screen.height >= 0.95 * room, `the screen ${screen.height} px high of ${room}`);
      }
      // Before a line is read, no keyboard: the field is not focused.
      assert.equal((await typingField(page)).focused, false);

      // A long press on the accuracy's line lowers it, a tap raises it.
      assert.equal((await textAt(page, 6, 13, 4)).trim(), "50");
      await holdCell(cdp, page, 6, 4, 800);
      await waitFor("the accuracy lowered", async () => Number(await textAt(page, 6, 13, 4)) < 50);
      const lowered = Number(await textAt(page, 6, 13, 4));
      await tapCell(page, 6, 4);
      await waitFor("the accuracy raised", async () => Number(await textAt(page, 6, 13, 4)) > lowered);

      // New game: the phone's keyboard comes up for the name, letters.
      await tapCell(page, 2, 4);
      await waitForText(page, 11, 17, "Player one's name?");
      assert.deepEqual(await typingField(page), { focused: true, mode: "text" });
      await page.keyboard.insertText("dustx");
      await page.keyboard.press("Backspace");
      await page.keyboard.insertText("y");
      await page.keyboard.press("Enter");
      await waitForText(page, 13, 39, "DUSTY");
      await waitFor("the keyboard gone", async () => !(await typingField(page)).focused);

      // The race: a tap on "Next race", on horse 1's box, the wager typed.
      await tapCell(page, 4, 4);
      await waitForText(page, 24, 35, "DUSTY'S TURN");
      await page.screenshot({ path: shotPath(`phone-${viewport.width > viewport.height ? "landscape" : "portrait"}-board.png`) });
      await tapCell(page, 4, 28);
      await wager(page, 100);
      await waitFor("a horse at the finish", () => raceOver(page), 60);
      await page.screenshot({ path: shotPath(`phone-${viewport.width > viewport.height ? "landscape" : "portrait"}-finish.png`) });
      await tapCell(page, 12, 40);
      await waitFor("the standings", async () => (await screenRows(page))[0].includes("Wins!"));
      const money = (await textAt(page, 13, 58, 14)).trim();
      assert.notEqual(money, "$ 1000", "the bet was settled");

      // A second race, broken off by the key row's Esc: the standings at once, the stake lost.
      await tapCell(page, 4, 4);
      await waitForText(page, 24, 35, "DUSTY'S TURN");
      await tapCell(page, 4, 28);
      await wager(page, 50);
      await waitFor("the race running", async () => (await screenRows(page))[1].includes("AND THEY'RE OFF!"));
      await tapKey(page, "Escape");
      await waitFor("the standings after Esc", async () => (await screenRows(page))[0].includes("Wins!"));
      assert.equal(await raceOver(page), false);
      const after = Number((await textAt(page, 13, 58, 14)).replace(/[^0-9]/g, ""));
      assert.equal(after, Number(money.replace(/[^0-9]/g, "")) - 50);

      await page.screenshot({ path: shotPath(`phone-${viewport.width > viewport.height ? "landscape" : "portrait"}-standings.png`) });

      // Nothing scrolls, zooms or selects under a drag or a pinch.
      const { x, y } = await cellPoint(page, 12, 40);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
      for (let i = 1; i <= 10; i++) {
        await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: x - 10 * i, y: y - 20 * i }] });
      }
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      const still = await page.evaluate(() => ({
        scrollX: window.scrollX, scrollY: window.scrollY, scale: window.visualViewport.scale,
        selected: String(window.getSelection()), wide: document.documentElement.scrollWidth <= window.innerWidth,
      }));
      assert.deepEqual(still, { scrollX: 0, scrollY: 0, scale: 1, selected: "", wide: true });
      // A pinch zooms the page, the screen's text with it.
      await cdp.send("Input.synthesizePinchGesture", { x, y, scaleFactor: 2, relativeSpeed: 800 });
      await waitFor("the page zoomed", () => page.evaluate(() => window.visualViewport.scale > 1.5));
      assert.equal(await page.locator("#full-screen").isVisible(), true, "the full-screen button");
    } finally {
      await context.close();
    }
  });
}

test("the key row's arrows and Enter drive the menus, and a desktop page shows no key row", async () => {
  const context = await shared.browser.newContext({ ...devices["Pixel 5"] });
  try {
    const page = await openGame(context, shared.server.url);
    assert.equal(await textAt(page, 4, 13, 3), " 1 ");
    // Down to Players, Right raises it; Enter on Quit asks.
    await tapKey(page, "Down");
    await tapKey(page, "Right");
    await waitForText(page, 4, 13, " 2 ");
    await tapKey(page, "Left");
    await waitForText(page, 4, 13, " 1 ");
    for (let i = 0; i < 5; i++) await tapKey(page, "Down");
    await tapKey(page, "Enter");
    await waitForText(page, 5, 27, "DO YOU REALLY WANT TO QUIT?");
  } finally {
    await context.close();
  }
  const desktop = await shared.browser.newContext({ viewport: { width: 1024, height: 800 } });
  try {
    const page = await openGame(desktop, shared.server.url);
    assert.equal(await page.locator("#keys").isVisible(), false);
    assert.equal(await page.locator("#full-screen").isVisible(), false);
  } finally {
    await desktop.close();
  }
});
