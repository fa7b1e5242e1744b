// Where a tap lands (platform/browser/page/page_taps.js), over cells made here: on text as it is,
// on a blank cell at the nearest text above or below (the nearer half first), within two
// columns, and nowhere else.
//   node --test tests/web/taps_test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { kCellHeight, kCellWidth, tapPoint } from "../../platform/browser/page/page_taps.js";

// 25 rows of 80 blank cells, with the given text written at rows and columns from 1.
function cells(writes) {
  const bytes = new Uint8Array(4000).fill(32);
  for (let i = 1; i < 4000; i += 2) bytes[i] = 7;
  for (const [row, column, text] of writes) {
    for (let i = 0; i < text.length; i++) bytes[2 * ((row - 1) * 80 + column - 1 + i)] = text.charCodeAt(i);
  }
  return bytes;
}

// The middle of a cell's upper or lower half, in picture pixels.
const at = (row, column, half) => ({
  x: (column - 0.5) * kCellWidth, y: (row - 1) * kCellHeight + (half === "upper" ? 4 : 12),
});
const rowOf = (point) => Math.floor(point.y / kCellHeight) + 1;
const columnOf = (point) => Math.floor(point.x / kCellWidth) + 1;

test("a tap on a blank cell lands on the nearer line's text, one on text stays", () => {
  const screen = cells([[2, 2, "New game"], [4, 2, "Players"], [9, 31, "YES"], [11, 27, "NO"]]);
  const cases = [
    // [row, column, half, row it lands on, column it lands on]
    [2, 4, "upper", 2, 4],    // on the text
    [3, 4, "upper", 2, 4],    // between two lines: the nearer half's
    [3, 4, "lower", 4, 4],
    [1, 4, "lower", 2, 4],
    [5, 4, "upper", 4, 4],
    [3, 11, "upper", 2, 9],   // two columns past the text's end: to its last letter
    [3, 12, "upper", 3, 12],  // three: nothing near
    [8, 32, "upper", 9, 32],  // Quit's YES from the row above, either half
    [8, 32, "lower", 9, 32],
    [10, 32, "upper", 9, 32],
    [10, 28, "lower", 11, 28],
    [25, 40, "lower", 25, 40],  // the bottom row, nothing below or above
  ];
  for (const [row, column, half, toRow, toColumn] of cases) {
    const point = at(row, column, half);
    const landed = tapPoint(screen, point.x, point.y);
    assert.deepEqual([rowOf(landed), columnOf(landed)], [toRow, toColumn], `row ${row}, column ${column}, ${half}`);
    if (toRow === row && toColumn === column) assert.deepEqual(landed, point, "a tap that stays is not moved");
  }
});

test("without cells, or off the picture, a tap stays where it is", () => {
  assert.deepEqual(tapPoint(null, 40, 40), { x: 40, y: 40 });
  const screen = cells([[1, 1, "X"]]);
  assert.deepEqual(tapPoint(screen, -3, 5), { x: -3, y: 5 });
  assert.deepEqual(tapPoint(screen, 720, 5), { x: 720, y: 5 });
  assert.deepEqual(tapPoint(screen, 5, 400), { x: 5, y: 400 });
});
