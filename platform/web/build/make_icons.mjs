// The page's icons, drawn from the trophy of the main menu's image by the game's own rasteriser
// (the build's web_frame program): PNGs of the sizes browsers and home screens ask for, and a
// favicon.ico holding 16, 32 and 48 pixel PNGs. PNG framing is written here; its compression
// and check sums are zlib's (node:zlib).
//   node make_icons.mjs WEB_FRAME.js FONT.psf GLID3.SCN OUT_DIR
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { crc32, deflateSync } from "node:zlib";

const [webFrame, font, image, out] = process.argv.slice(2);
const kWidth = 720;
const kHeaderBytes = 7;
// The trophy: rows 8 to 12, columns 70 to 78 of the main menu (9 x 16 pixel cells).
const trophy = { left: (70 - 1) * 9, top: (8 - 1) * 16, width: 9 * 9, height: 5 * 16 };

const work = mkdtempSync(join(tmpdir(), "mudglider-icons-"));
let frame;
try {
  writeFileSync(join(work, "cells.bin"), readFileSync(image).subarray(kHeaderBytes, kHeaderBytes + 4000));
  execFileSync(process.execPath, ["--no-experimental-fetch", webFrame, font, join(work, "cells.bin"),
                                  "1", "1", "0", "1", "0", "1", "1", join(work, "frame.rgb")]);
  frame = readFileSync(join(work, "frame.rgb"));
} finally {
  rmSync(work, { recursive: true, force: true });
}

// The trophy on a square of the box's own background, with a margin of a tenth (a quarter for
// the maskable icon, whose edges a home screen may cut away), scaled to size x size: nearest
// pixel when growing, the mean of the pixels covered when shrinking.
function icon(size, margin) {
  const backgroundAt = ((trophy.top + 2) * kWidth + trophy.left - 5) * 3;  // the blank before it
  const background = [...frame.subarray(backgroundAt, backgroundAt + 3)];
  const side = Math.ceil(Math.max(trophy.width, trophy.height) / (1 - 2 * margin));
  const square = new Uint8Array(side * side * 3);
  for (let i = 0; i < side * side; i++) square.set(background, i * 3);
  const x0 = Math.floor((side - trophy.width) / 2);
  const y0 = Math.floor((side - trophy.height) / 2);
  for (let y = 0; y < trophy.height; y++) {
    for (let x = 0; x < trophy.width; x++) {
      const from = ((trophy.top + y) * kWidth + trophy.left + x) * 3;
      square.set(frame.subarray(from, from + 3), ((y0 + y) * side + x0 + x) * 3);
    }
  }
  const pixels = new Uint8Array(size * size * 3);
  const scale = side / size;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const sum = [0, 0, 0];
      let count = 0;
      const ys = scale > 1 ? [Math.floor(y * scale), Math.ceil((y + 1) * scale)] : [Math.floor(y * scale), Math.floor(y * scale) + 1];
      const xs = scale > 1 ? [Math.floor(x * scale), Math.ceil((x + 1) * scale)] : [Math.floor(x * scale), Math.floor(x * scale) + 1];
      for (let sy = ys[0]; sy < Math.min(ys[1], side); sy++) {
        for (let sx = xs[0]; sx < Math.min(xs[1], side); sx++) {
          for (let c = 0; c < 3; c++) sum[c] += square[(sy * side + sx) * 3 + c];
          count++;
        }
      }
      for (let c = 0; c < 3; c++) pixels[(y * size + x) * 3 + c] = Math.round(sum[c] / count);
    }
  }
  return png(size, pixels);
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const check = Buffer.alloc(4);
  check.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, check]);
}

function png(size, rgb) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  const rows = Buffer.alloc(size * (size * 3 + 1));
  for (let y = 0; y < size; y++) {
    rows[y * (size * 3 + 1)] = 0;  // no filter
    Buffer.from(rgb.buffer, y * size * 3, size * 3).copy(rows, y * (size * 3 + 1) + 1);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header),
                        chunk("IDAT", deflateSync(rows, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

// An ICO file whose images are PNGs.
function ico(images) {
  const head = Buffer.alloc(6 + 16 * images.length);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(images.length, 4);
  let offset = head.length;
  images.forEach(({ size, data }, i) => {
    const at = 6 + 16 * i;
    head[at] = size >= 256 ? 0 : size;
    head[at + 1] = size >= 256 ? 0 : size;
    head.writeUInt16LE(1, at + 4);
    head.writeUInt16LE(32, at + 6);
    head.writeUInt32LE(data.length, at + 8);
    head.writeUInt32LE(offset, at + 12);
    offset += data.length;
  });
  return Buffer.concat([head, ...images.map((image) => image.data)]);
}

for (const size of [180, 192, 512]) writeFileSync(join(out, `icon-${size}.png`), icon(size, 0.1));
writeFileSync(join(out, "icon-maskable-512.png"), icon(512, 0.25));
writeFileSync(join(out, "favicon.ico"), ico([16, 32, 48].map((size) => ({ size, data: icon(size, 0.05) }))));
