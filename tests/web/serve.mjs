// A static file server for the game's page on this machine only: node serve.mjs DIR [PORT].
// Port 0 (the default) takes a free one; the first line written is the page's address. It ends
// on SIGTERM or SIGINT, and with MG_SERVE_UNTIL_STDIN_ENDS set also when its input ends.
import { createServer } from "node:http";
import { gzipSync } from "node:zlib";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

const root = resolve(process.argv[2] ?? ".");
const port = Number(process.argv[3] ?? 0);
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".txt": "text/plain; charset=utf-8",
};

// Compressed as a static host compresses (gzip, when the browser takes it), kept by file and time.
const compressed = new Map();
function gzipped(file, body, modified) {
  const kept = compressed.get(file);
  if (kept && kept.modified === modified) return kept.body;
  const fresh = gzipSync(body, { level: 9 });
  compressed.set(file, { modified, body: fresh });
  return fresh;
}

const server = createServer(async (request, response) => {
  if (request.method !== "GET" && request.method !== "HEAD") {
    response.writeHead(405).end();
    return;
  }
  let path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
  if (path.endsWith("/")) path += "index.html";
  const file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) {
    response.writeHead(403).end();
    return;
  }
  try {
    const info = await stat(file);
    if (!info.isFile()) throw new Error("not a file");
    let body = await readFile(file);
    const headers = {
      "Content-Type": types[extname(file)] ?? "application/octet-stream",
      "Cache-Control": "no-cache",
      "Vary": "Accept-Encoding",
    };
    if (/\bgzip\b/.test(request.headers["accept-encoding"] ?? "") && !/\.(png|ico)$/.test(file)) {
      body = gzipped(file, body, info.mtimeMs);
      headers["Content-Encoding"] = "gzip";
    }
    headers["Content-Length"] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === "HEAD" ? undefined : body);
  } catch {
    response.writeHead(404).end();
  }
});

server.listen(port, "127.0.0.1", () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ["SIGTERM", "SIGINT"]) process.on(signal, () => process.exit(0));
// Started by the tests: it also ends with them, however they end.
if (process.env.MG_SERVE_UNTIL_STDIN_ENDS) {
  process.stdin.on("end", () => process.exit(0));
  process.stdin.resume();
}
