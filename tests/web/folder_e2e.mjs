// The page's game folder in the browser's storage: two tabs saving side by side, a browser
// that keeps nothing for the site, saves that a closed tab left half done, and a page served
// without the game's data.
//   MG_WEB_BUILD=build-web node --test tests/web/folder_e2e.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  loadGame, newContext, newGame, openGame, saveGame, serverAndBrowser, storedFolder, textAt,
  waitFor, waitForText, withContext,
} from "./lib.mjs";

const shared = serverAndBrowser();

test("two tabs saving in turn keep both saves, and each loads the other's", async () => {
  await withContext(shared.browser, async (context) => {
    const a = await openGame(context, shared.server.url);
    const b = await openGame(context, shared.server.url);
    await newGame(a, "alma");
    await saveGame(a, "aaa");
    await newGame(b, "bert");
    await saveGame(b, "bbb");
    const stored = Object.keys(await storedFolder(a)).sort();
    assert.deepEqual(stored, ["AAA.GL!", "BBB.GL!", "GLID.CFG"]);
    // Each tab, back at its main menu, loads what the other saved after it opened.
    for (const [page, other, player] of [[a, "bbb", "BERT"], [b, "aaa", "ALMA"]]) {
      await page.keyboard.press("m");
      await waitForText(page, 1, 58, "MAIN MENU");
      assert.equal(await loadGame(page, other), player);
    }
    // A third save from the first tab still leaves the second's alone.
    await saveGame(a, "ccc");
    assert.deepEqual(Object.keys(await storedFolder(b)).sort(), ["AAA.GL!", "BBB.GL!", "CCC.GL!", "GLID.CFG"]);
  });
});

// IndexedDB missing, throwing when opened, or refusing the open as a private window does.
const refusals = {
  "missing": () => { Object.defineProperty(window, "indexedDB", { get: () => undefined }); },
  "throwing": () => {
    IDBFactory.prototype.open = () => { throw new DOMException("The operation is insecure.", "SecurityError"); };
  },
  "refusing": () => {
    IDBFactory.prototype.open = function () {
      const request = { error: new DOMException("The user denied permission.", "UnknownError") };
      setTimeout(() => request.onerror?.({ preventDefault() {} }), 0);
      return request;
    };
  },
};

for (const [kind, refuse] of Object.entries(refusals)) {
  test(`with IndexedDB ${kind}, the game plays in memory: C, a save and its load work in the visit`, async () => {
    await withContext(shared.browser, async (context) => {
      await context.addInitScript(refuse);
      const page = await openGame(context, shared.server.url);
      const footer = await page.locator("footer").innerText();
      assert.match(footer, /nothing is kept after this tab closes/, footer);
      await page.keyboard.press("p");
      await waitForText(page, 4, 13, " 2 ");
      await page.keyboard.press("c");
      await page.keyboard.press("p");
      await waitForText(page, 4, 13, " 3 ");
      assert.equal(await page.evaluate(() => Module.web.ended), false);
      await page.keyboard.press("p");
      await page.keyboard.press("p");
      await page.keyboard.press("p");
      await waitForText(page, 4, 13, " 1 ");
      await newGame(page, "mem");
      await saveGame(page, "inmem");
      await page.keyboard.press("m");
      await waitForText(page, 1, 58, "MAIN MENU");
      assert.equal(await loadGame(page, "inmem"), "MEM");
      const saved = await page.evaluate(() => FS.readFile("/mudglider/GLID.CFG", { encoding: "utf8" }));
      assert.match(saved, /^ ?2 ?,/, `GLID.CFG in memory: ${saved}`);
    });
  });
}

test("a save a closed tab left half done is removed, one an open tab is writing is kept", async () => {
  await withContext(shared.browser, async (context) => {
    const first = await openGame(context, shared.server.url);
    // The first tab holds a save in progress; a tab long closed left another.
    const inProgress = `.mudglider-${await first.evaluate(() => Module.web.tabId)}-1-5.tmp`;
    const leftBehind = ".mudglider-42-1-3f.tmp";
    await first.evaluate((names) => new Promise((resolve, reject) => {
      const request = indexedDB.open("/mudglider");
      request.onsuccess = () => {
        const transaction = request.result.transaction(["FILE_DATA"], "readwrite");
        for (const name of names) {
          transaction.objectStore("FILE_DATA").put(
            { timestamp: new Date(), mode: 33206, contents: new TextEncoder().encode(" 1 , 50 , 10 \r\n") },
            "/mudglider/" + name);
        }
        transaction.oncomplete = () => { request.result.close(); resolve(); };
        transaction.onerror = () => reject(transaction.error);
      };
    }), [inProgress, leftBehind]);
    const second = await openGame(context, shared.server.url);
    const stored = Object.keys(await storedFolder(second)).sort();
    assert.deepEqual(stored, [inProgress, "GLID.CFG"]);
    // Neither tab's folder shows a temporary file to the game.
    assert.deepEqual(await second.evaluate(() => FS.readdir("/mudglider").filter((name) => name.endsWith(".tmp"))), []);
    // Once the first tab has gone, its file is left behind too.
    await first.close();
    const third = await openGame(context, shared.server.url);
    assert.deepEqual(Object.keys(await storedFolder(third)).sort(), ["GLID.CFG"]);
  });
});

test("a page served without its data says so in words, and where from", async () => {
  await withContext(shared.browser, async (context) => {
    await context.route("**/mudglider.data", (route) => route.fulfill({ status: 404, body: "Not Found" }));
    const page = await context.newPage();
    await page.goto(shared.server.url);
    await waitFor("the game's end", () => page.evaluate(() => window.Module?.web.ended));
    const message = (await page.locator("#message").innerText()).trim();
    assert.match(message, /^The game's data \(its screen images and font\) could not be loaded from http:\/\/127\.0\.0\.1:\d+\/mudglider\.data \(404 Not Found\)/, message);
    assert.equal(await page.locator("#screen").isVisible(), false);
  });
});
