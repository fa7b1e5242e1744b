// The table's measures in real browsers: the real mudglider-table on 127.0.0.1 with five
// Chromium seats and two watchers; the page load to the first screen drawn, and a key on the
// host's page to the change drawn on every page's canvas (clock times of one machine compared
// across the pages), median and 99th percentile.
//   MG_WEB_BUILD=build-web MG_TABLE_PROGRAM=build/mudglider-table node tests/web/table_bench.mjs [KEYS]
import { spawn } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build, startBrowser, waitFor } from "./lib.mjs";

const keys = Number(process.argv[2] ?? 100);
const program = resolve(process.env.MG_TABLE_PROGRAM ?? join(build, "../build/mudglider-table"));
const images = resolve(process.env.MG_TABLE_IMAGES ?? join(program, "../run"));

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

const folder = mkdtempSync(join(tmpdir(), "mudglider-table-bench-"));
for (let n = 1; n <= 5; n++) copyFileSync(join(images, `GLID${n}.SCN`), join(folder, `GLID${n}.SCN`));
const table = spawn(program, ["--dir", folder, "--page", build, "--listen", "127.0.0.1:0"],
                    { stdio: ["ignore", "pipe", "inherit"] });
let output = "";
table.stdout.on("data", (chunk) => { output += chunk; });
const browser = await startBrowser();
try {
  await waitFor("the table", () => /Code: {2}[A-Z0-9]{10}/.test(output) && /http:\/\/127\.0\.0\.1:\d+\//.test(output));
  const code = output.match(/Code: {2}([A-Z0-9]{10})/)[1];
  const base = output.match(/(http:\/\/127\.0\.0\.1:\d+)\//)[1];
  const pages = [];
  for (const seat of ["1", "2", "3", "4", "5", "watch", "watch"]) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${base}/?seat=${seat}#${code}`);
    await waitFor("the first screen", () => page.evaluate(() => Module.table?.firstFrameAt > 0));
    pages.push(page);
  }
  const loads = await Promise.all(pages.map((page) => page.evaluate(() => Module.table.firstFrameAt)));
  console.log(`page load to the first screen drawn (7 pages, one after another): median ${percentile(loads, 0.5).toFixed(0)} ms, ` +
              `slowest ${Math.max(...loads).toFixed(0)} ms`);

  const host = pages[0];
  const every = [];
  const each = [];
  for (let k = 0; k < keys; k++) {
    const before = await Promise.all(pages.map((page) => page.evaluate(() => Module.table.frames)));
    await host.keyboard.press(k % 2 === 0 ? "ArrowDown" : "ArrowUp");
    const pressed = await host.evaluate(() => performance.timeOrigin + Module.web.lastKeyAt);
    const drawn = [];
    for (const [i, page] of pages.entries()) {
      await waitFor("the change", () => page.evaluate((n) => Module.table.frames > n, before[i]), 5);
      drawn.push(await page.evaluate(() => performance.timeOrigin + Module.table.lastFrameAt));
    }
    every.push(Math.max(...drawn) - pressed);
    for (const at of drawn) each.push(at - pressed);
  }
  console.log(`key on the host's page to the change drawn on every page (${keys} keys, main menu): ` +
              `median ${percentile(every, 0.5).toFixed(2)} ms, 99th percentile ${percentile(every, 0.99).toFixed(2)} ms; ` +
              `on each page: median ${percentile(each, 0.5).toFixed(2)} ms, 99th percentile ${percentile(each, 0.99).toFixed(2)} ms`);
} finally {
  await browser.close();
  process.kill(table.pid, "SIGTERM");
  await new Promise((done) => table.once("exit", done));
  rmSync(folder, { recursive: true, force: true });
}
