// Figures of the game's page in headless Chromium, served from the build folder on 127.0.0.1
// (compressed, as a static host serves it): the files' sizes, page load to the first screen, the
// renderer's CPU time while the main menu sits idle (on the desktop and on a phone, side by
// side), key-to-pixels latency, and page load on an emulated mid-range phone network (first
// visit, and a repeat visit from the offline copy with the network cut).
//   node tests/web/page_bench.mjs [IDLE_SECONDS] [KEY_PRESSES] [LOADS]     (after make web)
import { existsSync, statSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { devices } from "playwright-core";
import { build, newContext, openGame, startBrowser, startServer, waitFor } from "./lib.mjs";

const idleSeconds = Number(process.argv[2] ?? 10);
const keyPresses = Number(process.argv[3] ?? 100);
const networkLoads = Number(process.argv[4] ?? 10);
// Lighthouse's mobile network: 1.6 Mbit/s down, 750 kbit/s up, 150 ms round trip.
const kPhoneNetwork = { offline: false, latency: 150, downloadThroughput: 1.6 * 1024 * 1024 / 8,
                        uploadThroughput: 750 * 1024 / 8 };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
}

let allBytes = 0;
let allGzipped = 0;
for (const name of ["index.html", "page.js", "page_input.js", "page_taps.js", "page_text.js", "page_caller.js",
                    "page_files.js", "page_folder.js", "mudglider.js", "mudglider.wasm", "mudglider.data", "sw.js",
                    "manifest.webmanifest", "licences.txt", "favicon.ico", "icon-180.png", "icon-192.png",
                    "icon-512.png", "icon-maskable-512.png"]) {
  if (!existsSync(join(build, name))) continue;
  const bytes = statSync(join(build, name)).size;
  const gzipped = gzipSync(readFileSync(join(build, name)), { level: 9 }).length;
  allBytes += bytes;
  allGzipped += gzipped;
  console.log(`${name.padEnd(22)} ${String(bytes).padStart(8)} bytes, ${String(gzipped).padStart(7)} gzipped`);
}
console.log(`${"all".padEnd(22)} ${String(allBytes).padStart(8)} bytes, ${String(allGzipped).padStart(7)} gzipped`);

const server = await startServer();
const browser = await startBrowser();
const settle = () => new Promise((done) => setTimeout(done, 2000));
try {
  const cdp = await browser.newBrowserCDPSession();
  // CPU seconds of each renderer process, by process id.
  const renderers = async () => new Map((await cdp.send("SystemInfo.getProcessInfo")).processInfo
    .filter((process) => process.type === "renderer").map((process) => [process.id, process.cpuTime]));
  // The renderers' CPU time over the idle time, counting only the processes there throughout.
  const idleCpu = async () => {
    const before = await renderers();
    await new Promise((done) => setTimeout(done, idleSeconds * 1000));
    let used = 0;
    for (const [id, cpu] of await renderers()) if (before.has(id)) used += cpu - before.get(id);
    return used;
  };

  // Idle at the main menu, the only page open: its arrow blinks, nothing else happens.
  const context = await newContext(browser);
  const page = await openGame(context, server.url);
  const pageCdp = await context.newCDPSession(page);
  await pageCdp.send("Performance.enable");
  const taskSeconds = async () => (await pageCdp.send("Performance.getMetrics")).metrics
    .find((metric) => metric.name === "TaskDuration").value;
  await settle();
  const tasksBefore = await taskSeconds();
  const drawsBefore = await page.evaluate(() => Module.web.draws);
  const cpu = await idleCpu();
  const tasks = (await taskSeconds()) - tasksBefore;
  const draws = (await page.evaluate(() => Module.web.draws)) - drawsBefore;
  console.log(`idle main menu over ${idleSeconds} s: renderer ${cpu.toFixed(3)} CPU-s, ` +
              `the page's main thread ${tasks.toFixed(3)} s of tasks, ${draws} canvas updates`);

  // Key to pixels: Down and Up move the menu's arrow; from the key event to its picture on the
  // canvas (the browser shows it at its next frame).
  const latencies = [];
  for (let i = 0; i < keyPresses; i++) {
    const before = await page.evaluate(() => Module.web.draws);
    await page.keyboard.press(i % 2 === 0 ? "ArrowDown" : "ArrowUp");
    await waitFor("the arrow moved", () => page.evaluate((n) => Module.web.draws > n, before));
    latencies.push(await page.evaluate(() => Module.web.keyToDraw));
  }
  console.log(`key to pixels over ${keyPresses} presses: median ${median(latencies).toFixed(2)} ms, ` +
              `90th percentile ${percentile(latencies, 0.9).toFixed(2)} ms, ` +
              `slowest ${Math.max(...latencies).toFixed(2)} ms`);
  // A race at the default settings, one player betting $100: its wall time and the renderer's
  // CPU time over it (the game's code runs in the renderer).
  await page.keyboard.press("n");
  await waitFor("the name prompt", () => page.evaluate(() => Module.web.lineKind === 1));
  await page.keyboard.type("bench");
  await page.keyboard.press("Enter");
  await page.keyboard.press("n");
  await waitFor("the board", () => page.evaluate(() => HEAPU8[Module.web.scene.cells + 23 * 160 + 34 * 2] === 66));
  await page.keyboard.press("1");
  await waitFor("the wager prompt", () => page.evaluate(() => Module.web.lineKind === 2));
  await page.keyboard.type("100");
  const raceBefore = await renderers();
  const raceStart = Date.now();
  await page.keyboard.press("Enter");
  await waitFor("the finish", () => page.evaluate(() => {
    const cells = HEAPU8.subarray(Module.web.scene.cells, Module.web.scene.cells + 4000);
    for (const row of [5, 7, 9, 11, 13, 15, 17, 19, 21]) {
      let dots = 0;
      for (let column = 2; column <= 69; column++) if (cells[(row - 1) * 160 + (column - 1) * 2] === 46) dots++;
      if (dots === 68) return true;
    }
    return false;
  }), 120);
  const raceSeconds = (Date.now() - raceStart) / 1000;
  let raceCpu = 0;
  for (const [id, cpu] of await renderers()) if (raceBefore.has(id)) raceCpu += cpu - raceBefore.get(id);
  console.log(`a race (accuracy 50, pace 10): ${raceSeconds.toFixed(1)} s, renderer ${raceCpu.toFixed(3)} CPU-s ` +
              `(${(raceCpu / raceSeconds * 100).toFixed(1)} % of a core)`);
  await context.close();

  // For scale: the browser's own cost of the same change, three cells of a bare canvas of the
  // same size redrawn at each blink phase.
  const bare = await newContext(browser);
  const barePage = await bare.newPage();
  await barePage.setContent(`<body style="margin:0;background:#000">
    <canvas id="c" width="720" height="400" style="width:1024px;height:768px;image-rendering:pixelated"></canvas>
    <script>const g = c.getContext("2d"); let on = false;
    setInterval(() => { on = !on; g.fillStyle = on ? "#5f5" : "#000"; g.fillRect(207, 16, 27, 16); }, 500);</script>`);
  await settle();
  console.log(`for scale, a bare canvas blinking three cells over ${idleSeconds} s: renderer ` +
              `${(await idleCpu()).toFixed(3)} CPU-s`);
  await bare.close();

  // Idle at the main menu on a phone (Pixel 5, touch) and on the desktop, side by side: one
  // page open at a time, measured in turn, twice each.
  for (let round = 0; round < 2; round++) {
    for (const [name, options] of [["desktop 1024 x 800", {}], ["phone (Pixel 5)", { ...devices["Pixel 5"] }]]) {
      const idleContext = await newContext(browser, options);
      await openGame(idleContext, server.url);
      await settle();
      console.log(`idle main menu, ${name}, over ${idleSeconds} s: renderer ${(await idleCpu()).toFixed(3)} CPU-s`);
      await idleContext.close();
    }
  }

  // On the emulated phone network: a first visit (a fresh context: nothing cached, no offline
  // copy) and a repeat visit from the offline copy with the network cut, to the first screen;
  // from a host that sends brotli, then from one that sends gzip only.
  for (const encoding of networkLoads > 0 ? ["br", "gzip"] : []) {
    const host = await startServer({ MG_SERVE_ENCODINGS: encoding });
    const firstVisits = [];
    const repeatVisits = [];
    // The first visit, not counted, has the server compress and keep each file.
    for (let i = -1; i < networkLoads; i++) {
      const phone = await newContext(browser, { ...devices["Pixel 5"] });
      const visit = await phone.newPage();
      const network = await phone.newCDPSession(visit);
      await network.send("Network.enable");
      await network.send("Network.emulateNetworkConditions", kPhoneNetwork);
      await visit.goto(host.url);
      await waitFor("the first screen", () => visit.evaluate(() => window.Module?.web.firstDrawAt > 0), 30);
      if (i >= 0) firstVisits.push(await visit.evaluate(() => Module.web.firstDrawAt));
      await visit.evaluate(() => navigator.serviceWorker.ready);
      await waitFor("the offline copy", () => visit.evaluate(() => navigator.serviceWorker.controller !== null), 30);
      await phone.setOffline(true);
      await visit.reload();
      await waitFor("the first screen again", () => visit.evaluate(() => window.Module?.web.firstDrawAt > 0), 30);
      if (i >= 0) repeatVisits.push(await visit.evaluate(() => Module.web.firstDrawAt));
      await phone.close();
    }
    host.stop();
    console.log(`phone network (1.6 Mbit/s, 150 ms), ${encoding}, first visit to the first screen: median ` +
                `${median(firstVisits).toFixed(0)} ms, slowest ${Math.max(...firstVisits).toFixed(0)} ms of ${networkLoads}`);
    console.log(`repeat visit from the offline copy, network cut: median ${median(repeatVisits).toFixed(0)} ms, ` +
                `slowest ${Math.max(...repeatVisits).toFixed(0)} ms of ${networkLoads}`);
  }

  // Load to the first screen, each time in a fresh context (nothing cached, no saved files).
  const loads = [];
  for (let i = 0; i < 10; i++) {
    const fresh = await newContext(browser);
    const loaded = await openGame(fresh, server.url);
    loads.push(await loaded.evaluate(() => Module.web.firstDrawAt));
    await fresh.close();
  }
  console.log(`page load to the first screen: median ${median(loads).toFixed(0)} ms, ` +
              `slowest ${Math.max(...loads).toFixed(0)} ms of ${loads.length} loads`);
} finally {
  await browser.close();
  server.stop();
}
