#!/bin/bash
# The test card in terminals of other sizes: centred in a larger one (clicks mapped to the
# screen's cells, clicks outside it ignored), and in a smaller one a message asking for 80 x 25
# until the terminal grows, when the card comes back whole.
source "$(dirname "$0")/lib.sh" "$1"

TITLE=" Mud Glider terminal test card"
GLYPHS_0="  0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼ ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼"
GLYPHS_224="224 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩ ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■"

# The card drawn with its top-left cell at 0-based terminal offset (top, left).
check_card_at() {
    local top=$1 left=$2 line
    expect_eq "$(cells_text $((top + 1)) $((left + 1)) 30)" "$TITLE" "title at offset $top,$left"
    line=$(cells_text $((top + 3)) $((left + 1)) 67)
    expect_eq "${line%"${line##*[! ]}"}" "$GLYPHS_0" "first glyph row at offset $top,$left"
    line=$(cells_text $((top + 10)) $((left + 1)) 67)
    expect_eq "${line%"${line##*[! ]}"}" "$GLYPHS_224" "last glyph row at offset $top,$left"
    expect_eq "$(cell_colours $((top + 12)) $((left + 9)))" "10" "colour grid at offset $top,$left"
    if [ "$top" -gt 0 ]; then
        expect_eq "$(row_text "$top" | tr -d ' ')" "" "blank margin above the card"
    fi
    if [ "$left" -gt 0 ]; then
        expect_eq "$(cells_text $((top + 3)) 1 "$left" | tr -d ' ')" "" "blank margin left of the card"
    fi
}

pointer_is() {
    local count=$1 text=$2
    wait_until '[[ "$(row_text $((TOP + 23)))" == *"Pointer #$count: $text"* ]]' \
        "pointer change $count: $text" 3
}

for term in tmux-256color screen; do
    CURRENT="larger terminal, $term"
    start_pane 100 30 "$term" "$TERMCHECK"
    TOP=2
    LEFT=10
    wait_for "Esc twice leaves" || continue
    check_card_at $TOP $LEFT
    mouse 0 $((LEFT + 10)) $((TOP + 5)) M
    pointer_is 1 "left down, right up, row 5, column 10 (x 72, y 32)"
    mouse 0 $((LEFT + 10)) $((TOP + 5)) m
    pointer_is 2 "left up"
    # Outside the card: a press and its release are ignored...
    mouse 0 3 $((TOP + 5)) M
    mouse 0 3 $((TOP + 5)) m
    mouse 2 50 1 M
    mouse 2 50 1 m
    # ...but a press inside released outside comes back up, at the nearest edge.
    mouse 0 $((LEFT + 1)) $((TOP + 1)) M
    pointer_is 3 "left down, right up, row 1, column 1 (x 0, y 0)"
    mouse 0 100 30 m
    pointer_is 4 "left up, right up, row 25, column 80 (x 632, y 192)"
    tm send-keys F2
    wait_until '[ "$(pane_format "#{cursor_flag} #{cursor_x} #{cursor_y}")" = "1 $((LEFT + 74)) $((TOP + 17))" ]' \
        "cursor mark placed inside the centred card" 3
    tm send-keys Escape Escape
    wait_for "EXIT=0"
    expect_terminal_restored
done

CURRENT="smaller terminal"
start_pane 70 20 tmux-256color "$TERMCHECK"
wait_for "at least 80 x 25" && wait_for "70 x 20"
expect_eq "$(pane_format '#{cursor_flag}')" 0 "no cursor over the message"
tm send-keys x                    # typed while the card is not shown: not for the game
mouse 0 5 5 M
mouse 0 5 5 m
sleep 0.1
tm resize-window -x 80 -y 25
wait_for "Esc twice leaves"
check_card_at 0 0
expect_eq "$(cells_text 21 1 8)" "Key #0: " "keys typed while too small are dropped"
expect_eq "$(cells_text 23 1 16)" "Pointer none yet" "clicks while too small are dropped"
tm send-keys a
wait_for "Key #1: 97"

CURRENT="shrinking and growing"
tm resize-window -x 79 -y 30
wait_for "79 x 30"
tm resize-window -x 30 -y 10
wait_for "30 x 10"
for row in $(seq 1 10); do
    line=$(row_text "$row")
    line=${line%"${line##*[! ]}"}
    if [ "${#line}" -gt 30 ]; then fail "message row $row is wider than the terminal: '$line'"; fi
done
wait_for "press Q or Esc to quit."
tm resize-window -x 90 -y 28
wait_for "Esc twice leaves"
TOP=1
LEFT=5
check_card_at $TOP $LEFT
expect_eq "$(cells_text $((TOP + 21)) $((LEFT + 1)) 10)" "Key #1: 97" "the card kept its state"
tm send-keys Escape Escape
wait_for "EXIT=0"
expect_terminal_restored

CURRENT="cursor mark shown when the terminal shrinks"
start_pane 80 25 tmux-256color "$TERMCHECK"
wait_for "Esc twice leaves"
tm send-keys F2
wait_for "Cursor: underline"
wait_until '[ "$(pane_format "#{cursor_flag}")" = 1 ]' "the cursor mark shown" 3
tm resize-window -x 70 -y 25
wait_for "70 x 25"
expect_eq "$(pane_format '#{cursor_flag}')" 0 "no cursor over the message"
tm resize-window -x 80 -y 25
wait_for "Esc twice leaves"
wait_until '[ "$(pane_format "#{cursor_flag} #{cursor_x} #{cursor_y}")" = "1 74 17" ]' \
    "the cursor mark back in its place" 3
tm send-keys Escape Escape
wait_for "EXIT=0"
expect_terminal_restored

finish
