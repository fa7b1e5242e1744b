// Where a tap lands: a finger is wider than a text row, so a tap on a blank cell goes to the
// nearest text on the row above or below it (the nearer first, by the half of the cell it
// touched), within two columns. A menu line then answers a tap anywhere from halfway to the
// line above to halfway to the line below, and Quit's YES across three rows. Pure code over the
// screen's cells (2 bytes a cell, row by row), so it is tested without a page.
export const kCellWidth = 9;
export const kCellHeight = 16;
const kRows = 25;
const kColumns = 80;
const kReach = 2;

function blank(glyph) {
  return glyph === 0 || glyph === 32 || glyph === 255;
}

// The point (picture pixels) a tap at x, y stands for.
export function tapPoint(cells, x, y) {
  if (!cells || x < 0 || y < 0 || x >= kColumns * kCellWidth || y >= kRows * kCellHeight) return { x, y };
  const row = Math.floor(y / kCellHeight);
  const column = Math.floor(x / kCellWidth);
  const glyphAt = (r, c) => cells[2 * (r * kColumns + c)];
  if (!blank(glyphAt(row, column))) return { x, y };
  const upperHalf = y % kCellHeight < kCellHeight / 2;
  for (const other of upperHalf ? [row - 1, row + 1] : [row + 1, row - 1]) {
    if (other < 0 || other >= kRows) continue;
    // The nearest column with text, this one first.
    for (let step = 0; step <= kReach; step++) {
      for (const c of step === 0 ? [column] : [column - step, column + step]) {
        if (c < 0 || c >= kColumns || blank(glyphAt(other, c))) continue;
        return { x: c === column ? x : c * kCellWidth + kCellWidth / 2, y: other * kCellHeight + kCellHeight / 2 };
      }
    }
  }
  return { x, y };
}
