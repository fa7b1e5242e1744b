// A static file server for the game's page on this machine only: node serve.mjs DIR [PORT].
// Port 0 (the default) takes a free one; the first line written is the page's address. It ends
// on SIGTERM or SIGINT, and with MG_SERVE_UNTIL_STDIN_ENDS set also when its input ends.
import { createServer } from "node:http";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";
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

// Compressed as a static host compresses: brotli or gzip, whichever of MG_SERVE_ENCODINGS
// ("br,gzip" unless set) comes first that the browser takes; kept by file, encoding and time.
const encodings = (process.env.MG_SERVE_ENCODINGS ?? "br,gzip").split(",").filter(Boolean);
const compressed = new Map();
function compress(file, body, modified, encoding) {
  const key = encoding + " " + file;
  const kept = compressed.get(key);
  if (kept && kept.modified === modified) return kept.body;
  const fresh = encoding === "br"
    ? brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } })
    : gzipSync(body, { level: 9 });
  compressed.set(key, { modified, body: fresh });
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
    const accepted = (request.headers["accept-encoding"] ?? "").split(",").map((name) => name.trim().split(";")[0]);
    const encoding = encodings.find((name) => accepted.includes(name));
    if (encoding && !/\.(png|ico)$/.test(file)) {
      body = compress(file, body, info.mtimeMs, encoding);
      headers["Content-Encoding"] = encoding;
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
