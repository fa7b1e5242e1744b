// What the browser tests and measures share: the page served from the build folder on this
// machine, Debian's Chromium driven by playwright-core, and readers of the game's screen.
import { after, before } from "node:test";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const build = resolve(process.env.MG_WEB_BUILD ?? join(here, "../../build-web"));

// The page on 127.0.0.1 at a free port, from a server this process started and stops by its id.
export async function startServer(env = {}, root = join(build, "dist")) {
  // The folder a deployer serves: exactly the page's files (make dist-web).
  const child = spawn(process.execPath, [join(here, "serve.mjs"), root, "0"], {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, ...env, MG_SERVE_UNTIL_STDIN_ENDS: "1" },
  });
  const url = await new Promise((done, fail) => {
    child.once("error", fail);
    child.once("exit", (code) => fail(new Error(`the page's server ended (${code})`)));
    child.stdout.once("data", (line) => done(String(line).trim()));
  });
  return { url, stop: () => process.kill(child.pid, "SIGTERM") };
}

function chromiumOnPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("no chromium on the PATH (tools/install-deps.sh --web-test installs it)");
}

// Headless Chromium with none of its background traffic, and no sandbox only where it cannot
// have one (as root). Playwright gives each launch a fresh profile folder (--user-data-dir) of
// its own and removes it at the end; each test opens a fresh context in it.
export async function startBrowser(extraArgs = []) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync", ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: chromiumOnPath(), headless: true, args });
}

export async function newContext(browser, options = {}) {
  return browser.newContext({ viewport: { width: 1024, height: 800 }, ...options });
}

// The page opened at the main menu; returns the page.
export async function openGame(context, url) {
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("page error:", error.message));
  await page.goto(url);
  await waitForText(page, 1, 58, "MAIN MENU");
  return page;
}

// The cells the canvas shows now: 25 rows of 80 character bytes as text (ASCII, others "?").
export async function screenRows(page) {
  return page.evaluate(() => {
    const scene = Module.web.scene;
    if (!scene) return [];
    const rows = [];
    for (let row = 0; row < 25; row++) {
      let text = "";
      for (let column = 0; column < 80; column++) {
        const byte = HEAPU8[scene.cells + row * 160 + column * 2];
        text += byte >= 32 && byte < 127 ? String.fromCharCode(byte) : "?";
      }
      rows.push(text);
    }
    return rows;
  });
}

export async function textAt(page, row, column, length) {
  const rows = await screenRows(page);
  return rows.length ? rows[row - 1].substr(column - 1, length) : "";
}

export async function waitFor(what, check, seconds = 10) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > deadline) throw new Error(`waited ${seconds}s for ${what}`);
    await new Promise((done) => setTimeout(done, 30));
  }
}

export async function waitForText(page, row, column, text, seconds = 10) {
  await waitFor(`"${text}" at row ${row}, column ${column}`,
                async () => (await textAt(page, row, column, text.length)) === text, seconds);
}

// The page point of the middle of a screen cell (rows and columns from 1).
export async function cellPoint(page, row, column) {
  const box = await page.locator("#screen").boundingBox();
  return { x: box.x + (column - 0.5) * box.width / 80, y: box.y + (row - 0.5) * box.height / 25 };
}

export async function clickCell(page, row, column) {
  const { x, y } = await cellPoint(page, row, column);
  await page.mouse.click(x, y);
}

// The canvas's pixels and the scene they were drawn from, read at one moment.
export async function canvasAndScene(page) {
  return page.evaluate(() => {
    const scene = Module.web.scene;
    const canvas = document.getElementById("screen");
    const pixels = canvas.getContext("2d").getImageData(0, 0, 720, 400).data;
    return {
      scene: { ...scene },
      cells: Array.from(HEAPU8.subarray(scene.cells, scene.cells + 4000)),
      pixels: Array.from(pixels),
    };
  });
}

// The rasteriser's picture of the same scene (RGB, 720 x 400), by the build's web_frame tool.
export function rasterised(scene, cells) {
  const work = mkdtempSync(join(tmpdir(), "mudglider-frame-"));
  try {
    writeFileSync(join(work, "cells.bin"), Buffer.from(cells));
    execFileSync(process.execPath, [
      "--no-experimental-fetch", join(build, "web_frame.js"), join(build, "data/default8x16.psf"),
      join(work, "cells.bin"), String(scene.cursorRow), String(scene.cursorColumn),
      String(scene.cursorShape), String(scene.blinkVisible), String(scene.pointerShown),
      String(scene.pointerRow), String(scene.pointerColumn), join(work, "frame.rgb"),
    ]);
    return readFileSync(join(work, "frame.rgb"));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// Shots of the page for a person to look at, beside the build.
export function shotPath(name) {
  const folder = join(build, "shots");
  mkdirSync(folder, { recursive: true });
  return join(folder, name);
}

// The names and bytes of the game folder as the browser keeps it (IndexedDB), read in the page.
export async function storedFolder(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open("/mudglider");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) {
        db.close();
        resolve({});
        return;
      }
      const files = {};
      const cursor = db.transaction(["FILE_DATA"]).objectStore("FILE_DATA").openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          db.close();
          resolve(files);
          return;
        }
        if (at.value.contents) {
          files[String(at.key).replace("/mudglider/", "")] = new TextDecoder("latin1").decode(at.value.contents);
        }
        at.continue();
      };
    };
  }));
}

// A new game for one player of that name, from the main menu to the standings.
export async function newGame(page, name) {
  await page.keyboard.press("n");
  await waitForText(page, 11, 17, "Player one's name?");
  await page.keyboard.type(name);
  await page.keyboard.press("Enter");
  await waitForText(page, 13, 39, name.toUpperCase());
}

// Saves the game from the standings menu under that name.
export async function saveGame(page, name) {
  await page.keyboard.press("v");
  await waitForText(page, 11, 30, "FILE NAME (NO EXTENSION): ");
  await page.keyboard.type(name);
  await page.keyboard.press("Enter");
  await waitForText(page, 11, 30, "FILE SAVED");
}

// Loads a saved game from the main menu; the standings' first name then, or the message.
export async function loadGame(page, name) {
  await page.keyboard.press("l");
  await waitForText(page, 5, 25, "FILE NAME (NO EXTENSION): ");
  await page.keyboard.type(name);
  await page.keyboard.press("Enter");
  return waitFor(`the load of ${name}`, async () => {
    if ((await textAt(page, 5, 25, 28)) === "FILE NON-EXISTENT OR CORRUPT") return "FILE NON-EXISTENT OR CORRUPT";
    const rows = await screenRows(page);
    return rows.length && !rows[0].includes("MAIN MENU") ? rows[12].substr(38, 14).trim() || false : false;
  });
}

// One page server and one browser for a whole test file: started before its first test and
// stopped after its last. The returned object holds them (`server`, `browser`) once started.
export function serverAndBrowser() {
  const shared = {};
  before(async () => {
    shared.server = await startServer();
    shared.browser = await startBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    shared.server?.stop();
  });
  return shared;
}

// Runs body with a fresh browser context, closed however the body ends.
export async function withContext(browser, body, options) {
  const context = await newContext(browser, options);
  try {
    await body(context);
  } finally {
    await context.close();
  }
}
