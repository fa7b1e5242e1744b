#!/bin/bash
# The icons: drawn at the trophy's own size (9 x 16 pixels a cell), the PNG holds exactly the SVG's
# picture, pixel for pixel (each rectangle's colour, clear elsewhere); the build's PNGs are the
# sizes their folders name, 8-bit RGBA, and what the tool draws again from the same cells.
#   icon_test.sh BUILD_DIR
set -u
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mg-icon.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
command -v convert >/dev/null || { echo "SKIP: ImageMagick's convert is not installed"; exit 0; }

"$BUILD/scnicon" "$BUILD/run/GLID3.SCN" 8 70 5 9 "$WORK/icon.svg" 81 "$WORK/81.png" 16 "$WORK/16.png" ||
    { fail "scnicon failed"; exit 1; }
side=$(sed -n 's/.*<svg [^>]*width="\([0-9]*\)".*/\1/p' "$WORK/icon.svg")
[ "$side" = 81 ] || fail "the SVG is $side pixels wide, not 81 (9 columns of 9 pixels)"
# The SVG's rectangles painted on a clear square, one RGBA value a line.
awk -v side=81 '
    /<rect / {
        match($0, /x="[0-9]+"/); x = substr($0, RSTART + 3, RLENGTH - 4) + 0
        match($0, /y="[0-9]+"/); y = substr($0, RSTART + 3, RLENGTH - 4) + 0
        match($0, /width="[0-9]+"/); w = substr($0, RSTART + 7, RLENGTH - 8) + 0
        match($0, /height="[0-9]+"/); h = substr($0, RSTART + 8, RLENGTH - 9) + 0
        match($0, /fill="#[0-9A-F]+"/); fill = tolower(substr($0, RSTART + 7, 6))
        for (j = y; j < y + h; j++) for (i = x; i < x + w; i++) pixel[j * side + i] = fill "ff"
    }
    END { for (k = 0; k < side * side; k++) print (k in pixel) ? pixel[k] : "00000000" }
' "$WORK/icon.svg" >"$WORK/expected"
convert "$WORK/81.png" -depth 8 rgba:- | od -An -v -tx1 -w4 | tr -d ' ' |
    sed 's/^......00$/00000000/' >"$WORK/got"
if ! cmp -s "$WORK/expected" "$WORK/got"; then
    fail "the PNG at the trophy's own size differs from the SVG in $(diff "$WORK/expected" "$WORK/got" | grep -c '^<') pixels"
fi
grep -qv 00000000 "$WORK/expected" || fail "the picture is empty"

for size in 16 22 24 32 48 64 128 256; do
    png="$BUILD/icons/${size}x$size/mudglider.png"
    got=$(identify -format '%wx%h %[channels] %z' "$png" 2>&1)
    [ "$got" = "${size}x$size srgba 8" ] || fail "$png: $got, want ${size}x$size srgba 8"
done
cmp -s "$WORK/16.png" "$BUILD/icons/16x16/mudglider.png" || fail "the build's 16x16 icon is not the tool's picture"
cmp -s "$WORK/icon.svg" "$BUILD/icons/scalable/mudglider.svg" || fail "the build's SVG is not the tool's picture"

if [ "$FAILURES" -ne 0 ]; then echo "$FAILURES check(s) failed"; exit 1; fi
echo "all checks passed"
