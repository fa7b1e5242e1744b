#!/bin/bash
# The test card under more terminal descriptions: xterm and linux (8 colours, bright by bold;
# linux has no alternate screen and names no mouse), xterm-256color, and vt100 (no colour,
# padding delays in its strings, which must never show as text); and none at all.
source "$(dirname "$0")/lib.sh" "$1"

GLYPHS_192="192 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧ ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀"

for term in xterm linux xterm-256color vt100; do
    CURRENT=$term
    start_pane 80 25 "$term" "$TERMCHECK"
    wait_for "Esc twice leaves" || continue
    expect_eq "$(row_text 9 | sed 's/ *$//')" "$GLYPHS_192" "glyph row 192"
    if screen_text | grep -qF '$<'; then fail "padding delays shown as text"; fi
    if [ "$term" = vt100 ]; then
        expect_eq "$(cell_colours 12 9)" "--" "no colours where the terminal has none"
    else
        capture
        mapfile -t lines < <("$PANECELLS" attrs "$PANE_WIDTH" <"$WORK/capture")
        for cell in "12 1 10" "12 8 80" "13 12 C1" "19 15 F7" "16 4 44" "12 0 00"; do
            read -r row f want <<<"$cell"
            expect_eq "${lines[$((row - 1))]:$((2 * (5 + 3 * f))):2}" "$want" "colour at row $row, foreground $f"
        done
    fi
    tm send-keys C-Left
    wait_for "Key #1: 0,115"
    tm send-keys -H 1b 5b 31 3b 35 46  # Ctrl+End as the raw bytes
    wait_for "Key #2: 0,117"
    mouse 0 10 5 M
    mouse 0 10 5 m
    wait_for "Pointer #2: left up, right up, row 5, column 10"
    tm send-keys Escape Escape
    wait_for "EXIT=0"
    if [ "$term" = linux ] || [ "$term" = vt100 ]; then  # no alternate screen
        expect_eq "$(pane_format '#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}#{cursor_flag}')" 0001 \
            "mouse modes off and cursor shown"
        if screen_text | grep -qF "Mud Glider terminal test card"; then fail "the card left on the screen"; fi
    else
        expect_terminal_restored
    fi
done

# With no terminal type at all the card does not start, and says that TERM is what is missing.
for how in "env -u TERM" "env TERM="; do
    CURRENT="$how"
    start_pane 80 25 xterm-256color "$how $TERMCHECK"
    wait_for "EXIT=1" || continue
    wait_for "mudglider-termcheck: the terminal type is not set (set TERM)"
    expect_eq "$(pane_format '#{alternate_on}')" 0 "the terminal never taken over"
done

finish
