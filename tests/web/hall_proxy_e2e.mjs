// Two halls at one address behind nginx with HTTPS, configured by docs/hall-nginx.conf itself
// (its test certificate and ports put in): tables opened through the one address go to both
// halls in turn, each reached at that address by its code alone; Chromium pages take their
// seats over wss://, one joining by the landing page's field; a code of either hall's letter
// that names no table is that hall's 404.
//   MG_WEB_BUILD=build-web MG_HALL_PROGRAM=build/mudglider-hall MG_TABLE_PROGRAM=build/mudglider-table \
//     node --test tests/web/hall_proxy_e2e.mjs
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build, startBrowser, waitFor } from "./lib.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const tableProgram = resolve(process.env.MG_TABLE_PROGRAM ?? join(build, "../build/mudglider-table"));
const hallProgram = resolve(process.env.MG_HALL_PROGRAM ?? join(tableProgram, "../mudglider-hall"));
const children = [];
let work;
let browser;

// Each child ended by SIGTERM, by its own id (nginx's master ends its worker, a hall its tables).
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

async function startHall(letter, port) {
  const folder = join(work, `hall-${letter}`);
  mkdirSync(folder);
  const hall = spawn(hallProgram, ["--dir", folder, "--page", build, "--table", tableProgram,
                                   "--listen", `127.0.0.1:${port}`, "--letter", letter, "--behind-proxy"],
                     { stdio: ["ignore", "pipe", "pipe"] });
  children.push(hall);
  hall.log = "";
  hall.stdout.on("data", (chunk) => { hall.log += chunk; });
  hall.stderr.on("data", (chunk) => { hall.log += chunk; });
  await waitFor(`hall ${letter}`, () => /\(port \d+\)/.test(hall.log));
  return hall;
}

test("two halls behind nginx: every table at the one address, each found by its code", async () => {
  work = mkdtempSync(join(tmpdir(), "mudglider-hall-proxy-"));
  const [portA, portB, proxyPort] = [await freePort(), await freePort(), await freePort()];
  const hallA = await startHall("2", portA);
  const hallB = await startHall("3", portB);

  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                           "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", join(work, "key.pem"),
                           "-out", join(work, "cert.pem")], { stdio: "ignore" });
  const documented = readFileSync(join(here, "../../docs/hall-nginx.conf"), "utf8");
  const site = documented
    .replace("listen 443 ssl;", `listen 127.0.0.1:${proxyPort} ssl;`)
    .replace("/etc/letsencrypt/live/play.example.org/fullchain.pem", join(work, "cert.pem"))
    .replace("/etc/letsencrypt/live/play.example.org/privkey.pem", join(work, "key.pem"))
    .replaceAll("server 127.0.0.1:8436;", `server 127.0.0.1:${portA};`)
    .replaceAll("server 127.0.0.1:8446;", `server 127.0.0.1:${portB};`);
  assert.equal(site.match(new RegExp(`127\\.0\\.0\\.1:${portA};`, "g")).length, 2);
  assert.equal(site.match(new RegExp(`127\\.0\\.0\\.1:${portB};`, "g")).length, 2);
  writeFileSync(join(work, "nginx.conf"), [
    "daemon off;", "worker_processes 1;", `pid ${join(work, "nginx.pid")};`, `error_log ${join(work, "error.log")};`,
    "events { worker_connections 256; }",
    "http {", `  access_log off;`, `  client_body_temp_path ${work}/body;`, `  proxy_temp_path ${work}/proxy;`,
    `  fastcgi_temp_path ${work}/fastcgi;`, `  uwsgi_temp_path ${work}/uwsgi;`, `  scgi_temp_path ${work}/scgi;`,
    site, "}", ""].join("\n"));
  const nginx = spawn(process.env.MG_NGINX ?? "/usr/sbin/nginx", ["-p", work, "-c", join(work, "nginx.conf")],
                      { stdio: "ignore" });
  children.push(nginx);

  browser = await startBrowser();
  const context = await browser.newContext({ ignoreHTTPSErrors: true, viewport: { width: 1024, height: 800 } });
  const base = `https://127.0.0.1:${proxyPort}`;
  await waitFor("nginx", async () => {
    try {
      return (await context.request.get(`${base}/`)).status() === 200;
    } catch (error) {
      console.log("nginx not yet:", String(error).split("\n")[0]);
      return false;
    }
  }, 20);

  // Tables opened at the one address land on both halls, and give that address back.
  const opened = [];
  for (let i = 0; i < 2; i++) {
    const answer = await context.request.post(`${base}/tables`);
    assert.equal(answer.status(), 200);
    opened.push(await answer.json());
  }
  const letters = opened.map((table) => table.code[0]).sort();
  assert.deepEqual(letters, ["2", "3"], "the tables did not go to both halls");
  for (const table of opened) {
    assert.equal(table.join, `${base}/t/${table.code}/`);
    assert.ok(table.host.startsWith(`${base}/t/${table.code}/?seat=1#key=`));
  }
  assert.match(hallA.log, /a table opened/);
  assert.match(hallB.log, /a table opened/);

  // Each host takes seat 1 over wss:// through the proxy; a guest joins hall 3's table by code
  // from the landing page, whichever hall serves it.
  const hosts = [];
  for (const table of opened) {
    const page = await context.newPage();
    page.on("pageerror", (error) => console.log("page error:", error.message));
    await page.goto(table.host);
    await waitFor(`the host of ${table.code[0]}`, () => page.evaluate(() => globalThis.Module?.table?.state === "playing" &&
                                                                    Module.table.seat === 1 && Module.table.frames > 0), 20);
    hosts.push(page);
  }
  const third = opened.find((table) => table.code[0] === "3");
  const guest = await context.newPage();
  await guest.goto(`${base}/`);
  await guest.locator("#join-code").fill(third.code);
  await guest.getByRole("button", { name: "Join" }).click();
  await waitFor("the seat list", () => guest.evaluate(() => globalThis.Module?.table?.state === "choosing"), 20);
  await guest.getByRole("button", { name: "Player 2", exact: true }).click();
  await waitFor("the guest's seat", () => guest.evaluate(() => Module.table.state === "playing" && Module.table.seat === 2));
  const resources = await guest.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
  assert.ok(resources.every((name) => name.startsWith(base)), "something came from elsewhere");

  // A code that names no table is its own hall's answer.
  for (const letter of ["2", "3"]) {
    const answer = await context.request.get(`${base}/t/${letter}ABCDEFGHJ/`);
    assert.equal(answer.status(), 404);
    assert.equal(answer.headers().server.startsWith("nginx"), true);
  }
});
