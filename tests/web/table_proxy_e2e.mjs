// The table behind nginx with HTTPS, configured by docs/table-nginx.conf itself (its test
// certificate, ports and upstream put in) and started as it says (--host-name with the
// proxy's name): a Chromium page loads https://table.example.org (which Chromium is told is
// 127.0.0.1), joins over wss:// and plays; a page of another site cannot open the table's
// WebSocket.
//   MG_WEB_BUILD=build-web MG_TABLE_PROGRAM=build/mudglider-table node --test tests/web/table_proxy_e2e.mjs
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build, startBrowser, waitFor } from "./lib.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const program = resolve(process.env.MG_TABLE_PROGRAM ?? join(build, "../build/mudglider-table"));
const images = resolve(process.env.MG_TABLE_IMAGES ?? join(program, "../run"));
const children = [];
let work;
let browser;

// nginx is ended by SIGTERM, so its master ends its worker too (each by its own id).
after(async () => {
  await browser?.close();
  for (const child of children) {
    if (child.exitCode !== null || child.signalCode !== null) continue;
    const ended = new Promise((done) => child.once("exit", done));
    process.kill(child.pid, "SIGTERM");
    await Promise.race([ended, new Promise((done) => setTimeout(done, 5000))]);
    if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, "SIGKILL");
  }
  if (work) rmSync(work, { recursive: true, force: true });
});

function freePort() {
  return new Promise((done) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

test("the table behind nginx over HTTPS: the page joins over wss://", async () => {
  work = mkdtempSync(join(tmpdir(), "mudglider-proxy-"));
  const game = join(work, "game");
  mkdirSync(game);
  for (let n = 1; n <= 5; n++) copyFileSync(join(images, `GLID${n}.SCN`), join(game, `GLID${n}.SCN`));
  const tablePort = await freePort();
  const proxyPort = await freePort();

  let output = "";
  const table = spawn(program, ["--dir", game, "--page", build, "--listen", `127.0.0.1:${tablePort}`,
                                "--host-name", "table.example.org"],
                      { stdio: ["ignore", "pipe", "inherit"] });
  children.push(table);
  table.stdout.on("data", (chunk) => { output += chunk; });
  await waitFor("the table's code", () => /Code: {2}[A-Z0-9]{10}/.test(output));
  const code = output.match(/Code: {2}([A-Z0-9]{10})/)[1];

  // A certificate for the proxy's name, and the documented server block with it.
  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=table.example.org",
                           "-addext", "subjectAltName=DNS:table.example.org", "-keyout", join(work, "key.pem"),
                           "-out", join(work, "cert.pem")], { stdio: "ignore" });
  const documented = readFileSync(join(here, "../../docs/table-nginx.conf"), "utf8");
  const site = documented
    .replace("listen 443 ssl;", `listen 127.0.0.1:${proxyPort} ssl;`)
    .replace("/etc/letsencrypt/live/table.example.org/fullchain.pem", join(work, "cert.pem"))
    .replace("/etc/letsencrypt/live/table.example.org/privkey.pem", join(work, "key.pem"))
    .replace("http://127.0.0.1:8437", `http://127.0.0.1:${tablePort}`);
  assert.notEqual(site, documented);
  writeFileSync(join(work, "nginx.conf"), [
    "daemon off;", "worker_processes 1;", `pid ${join(work, "nginx.pid")};`, `error_log ${join(work, "error.log")};`,
    "events { worker_connections 256; }",
    "http {", `  access_log off;`, `  client_body_temp_path ${work}/body;`, `  proxy_temp_path ${work}/proxy;`,
    `  fastcgi_temp_path ${work}/fastcgi;`, `  uwsgi_temp_path ${work}/uwsgi;`, `  scgi_temp_path ${work}/scgi;`,
    site, "}", ""].join("\n"));
  const nginx = spawn(process.env.MG_NGINX ?? "/usr/sbin/nginx", ["-p", work, "-c", join(work, "nginx.conf")],
                      { stdio: "ignore" });
  children.push(nginx);

  browser = await startBrowser(["--host-resolver-rules=MAP table.example.org 127.0.0.1"]);
  const context = await browser.newContext({ ignoreHTTPSErrors: true, viewport: { width: 1024, height: 800 } });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("page error:", error.message));
  const base = `https://table.example.org:${proxyPort}`;
  await waitFor("nginx", async () => {
    try {
      await page.goto(`${base}/?seat=1#${code}`);
      return true;
    } catch {
      return false;
    }
  });
  await waitFor("the seat through the proxy", () => page.evaluate(() => Module.table.state === "playing" &&
                                                              Module.table.frames > 0), 15);
  const sockets = await page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
  assert.ok(sockets.every((name) => name.startsWith(base)), "something came from elsewhere");
  await page.keyboard.press("n");
  await waitFor("the name prompt", () => page.evaluate(() => {
    const cells = Module.table.cells();
    return String.fromCharCode(...cells.filter((_, i) => i % 2 === 0).slice(10 * 80 + 16, 10 * 80 + 34)) === "Player one's name?";
  }));
  assert.match(output, /Player 1 +connected/);

  // Another site's page is refused the table's WebSocket, through the proxy as directly.
  const foreign = await page.evaluate((url) => new Promise((done) => {
    const ws = new WebSocket(url);
    ws.onopen = () => done("open");
    ws.onerror = () => done("refused");
  }), `wss://localhost:${proxyPort}/table`);
  assert.equal(foreign, "refused");
});
