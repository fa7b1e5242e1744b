// The page's accessibility figures: Lighthouse's accessibility score and axe-core's violations
// at the main menu, the betting board and the race (a desktop window), and Lighthouse's layout
// shift on a phone (its default: an emulated mid-range phone). Measures, not a test: it prints
// one line per figure. Any build's folder of page files can be measured, so the figures of two
// builds can be set side by side.
//   node tests/web/a11y_figures.mjs [build-web/dist]
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import * as chromeLauncher from "chrome-launcher";
import lighthouse, { snapshot } from "lighthouse";
import puppeteer from "puppeteer-core";
import { build, startServer } from "./lib.mjs";

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const root = resolve(process.argv[2] ?? join(build, "dist"));

function chromiumPath() {
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
}

async function waitFor(what, check, seconds = 20) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`waited ${seconds}s for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

// A row of the game's screen (from 1), its character bytes as text.
function row(page, number) {
  return page.evaluate((r) => {
    const scene = Module.web.scene;
    if (!scene) return "";
    let text = "";
    for (let column = 0; column < 80; column++) text += String.fromCharCode(HEAPU8[scene.cells + (r - 1) * 160 + column * 2]);
    return text;
  }, number);
}

async function figures(page, where) {
  const { lhr } = await snapshot(page, { flags: { onlyCategories: ["accessibility"], logLevel: "error" } });
  const failed = Object.values(lhr.audits).filter((audit) => audit.score === 0).map((audit) => audit.id);
  await page.evaluate(axeSource);
  const axe = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ["violations"] })).violations
    .map((violation) => `${violation.id}(${violation.impact}, ${violation.nodes.length})`));
  console.log(`${where}: Lighthouse accessibility ${Math.round(lhr.categories.accessibility.score * 100)}` +
              ` (failed: ${failed.join(", ") || "none"}); axe-core violations ${axe.length}: ${axe.join(", ") || "none"}`);
}

const server = await startServer({}, root);
const flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
const chrome = await chromeLauncher.launch({ chromePath: chromiumPath(), chromeFlags: flags });
try {
  console.log(`page: ${root}`);
  const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${chrome.port}`, defaultViewport: null });
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 800 });
  await page.goto(server.url);
  await waitFor("the main menu", async () => (await row(page, 1)).includes("MAIN MENU"));
  await figures(page, "menu");
  await page.keyboard.press("n");
  await waitFor("the name prompt", async () => (await row(page, 11)).includes("Player one's name?"));
  await page.keyboard.type("ann");
  await page.keyboard.press("Enter");
  await waitFor("the standings", async () => (await row(page, 13)).includes("ANN"));
  await page.keyboard.press("n");
  await waitFor("the board", async () => (await row(page, 24)).includes("ANN'S TURN"));
  await figures(page, "board");
  await page.keyboard.press("5");
  await waitFor("the wager", async () => (await row(page, 24)).includes("You have"));
  await page.keyboard.type("100");
  await page.keyboard.press("Enter");
  await waitFor("the race", async () => (await row(page, 2)).includes("AND THEY'RE OFF!"));
  await figures(page, "race");
  await page.close();
  browser.disconnect();

  // The layout shift of a first visit on a phone (Lighthouse's own mobile emulation).
  const { lhr } = await lighthouse(server.url, { port: chrome.port, onlyAudits: ["cumulative-layout-shift"],
                                                 logLevel: "error", output: "json" });
  const shift = lhr.audits["cumulative-layout-shift"];
  console.log(`phone: Lighthouse cumulative layout shift ${shift.numericValue.toFixed(3)} (${shift.displayValue})`);
} finally {
  await chrome.kill();
  server.stop();
}
