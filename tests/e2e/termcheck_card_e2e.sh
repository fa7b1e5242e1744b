#!/bin/bash
# The terminal test card in a real terminal (tmux), with TERM=tmux-256color and TERM=screen
# (8 colours, no Ctrl+arrow keys in its description): every glyph, the colour grid, blinking,
# the key texts, pointer presses and releases, the cursor mark, and the terminal given back.
source "$(dirname "$0")/lib.sh" "$1"

GLYPH_ROWS=(
    "  0   ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼ ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼"
    " 32   ! \" # \$ % & ' ( ) * + , - . / 0 1 2 3 4 5 6 7 8 9 : ; < = > ?"
    " 64 @ A B C D E F G H I J K L M N O P Q R S T U V W X Y Z [ \\ ] ^ _"
    " 96 \` a b c d e f g h i j k l m n o p q r s t u v w x y z { | } ~ ⌂"
    "128 Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ"
    "160 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « » ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐"
    "192 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧ ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀"
    "224 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩ ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■"
)
HEX=0123456789ABCDEF
KEY_ROW=21
POINTER_ROW=23
KEYS_SENT=0

trimmed_row() { row_text "$1" | sed 's/ *$//'; }

check_glyphs() {
    local i
    for i in "${!GLYPH_ROWS[@]}"; do
        expect_eq "$(trimmed_row $((3 + i)))" "${GLYPH_ROWS[$i]}" "glyph row $((i * 32))"
    done
}

# Every foreground on every background, read from one capture.
check_colour_grid() {
    local lines b f want got
    capture
    mapfile -t lines < <("$PANECELLS" attrs "$PANE_WIDTH" <"$WORK/capture")
    for b in 0 1 2 3 4 5 6 7; do
        for f in $(seq 0 15); do
            want="${HEX:f:1}$b"
            got=${lines[$((11 + b))]:$((2 * (5 + 3 * f))):2}
            expect_eq "$got" "$want" "colour of foreground $f on background $b"
        done
    done
    expect_eq "$(cells_text 12 6 1)$(cells_text 19 51 1)" "0F" "colour grid labels"
}

# The blinking sample is drawn and blanked in turn, about twice a second.
check_blinking() {
    wait_until '[ "$(cells_text 12 62 3)" = "► B" ]' "the blinking sample shown" 3
    wait_until '[ "$(cells_text 12 62 3)" = "   " ]' "the blinking sample blanked" 3
    wait_until '[ "$(cells_text 12 62 3)" = "► B" ]' "the blinking sample shown again" 3
    expect_eq "$(cell_colours 13 63)" "F4" "blinking bright white on red keeps its colours"
}

# Sends one key and waits until the card shows its key text.
key_is() {
    local codes=$1
    shift
    KEYS_SENT=$((KEYS_SENT + 1))
    tm send-keys "$@"
    wait_until '[[ "$(row_text $KEY_ROW)" =~ ^Key\ \#$KEYS_SENT:\ $codes(\ |$) ]]' \
        "key $* as $codes" 3
}

check_keys() {
    key_is 0,72 Up
    key_is 0,80 Down
    key_is 0,75 Left
    key_is 0,77 Right
    key_is 0,71 Home
    key_is 0,79 End
    key_is 0,73 PPage
    key_is 0,81 NPage
    key_is 0,82 IC
    key_is 0,83 DC
    key_is 0,115 C-Left
    key_is 0,116 C-Right
    key_is 0,117 C-End
    key_is 0,59 F1
    key_is 0,63 F5
    key_is 0,68 F10
    key_is 13 Enter
    key_is 9 Tab
    key_is 8 BSpace
    key_is 8 -H 08
    key_is 8 -H 7f
    key_is 3 C-c
    key_is 97 a
    key_is 90 Z
    key_is 32 Space
    key_is 130 -l é
    key_is 205 -l ═
    key_is 1 -l ☺
    key_is 27 Escape
    key_is 0,115 -H 1b 5b 31 3b 35 44
    # Ctrl+Left as the raw bytes tmux sends under TERM=screen, split across two writes.
    KEYS_SENT=$((KEYS_SENT + 1))
    tm send-keys -H 1b 5b 31
    tm send-keys -H 3b 35 43
    wait_until '[[ "$(row_text $KEY_ROW)" =~ ^Key\ \#$KEYS_SENT:\ 0,116(\ |$) ]]' "split Ctrl+Right" 3
    # A mouse report cut short and finished late turns into no typed characters.
    tm send-keys -H 1b 5b 3c 30 3b 31 32
    sleep 0.15
    tm send-keys -l ';5M'
    sleep 0.05
    key_is 120 x
    expect_eq "$(row_text 22 | sed 's/ *$//' | awk '{print $NF, $(NF-1)}')" "120 0,116" \
        "nothing typed between the last keys"
}

pointer_is() {
    local count=$1 text=$2
    wait_until '[[ "$(row_text $POINTER_ROW)" == "Pointer #$count: $text"* ]]' \
        "pointer change $count: $text" 3
}

check_pointer() {
    expect_eq "$(pane_format '#{mouse_button_flag}#{mouse_sgr_flag}')" 11 "button-event SGR mouse mode on"
    mouse 0 10 5 M
    pointer_is 1 "left down, right up, row 5, column 10 (x 72, y 32)"
    mouse 0 10 5 m
    pointer_is 2 "left up, right up, row 5, column 10"
    mouse 2 80 25 M
    pointer_is 3 "left up, right down, row 25, column 80 (x 632, y 192)"
    mouse 2 80 25 m
    pointer_is 4 "left up, right up, row 25, column 80"
    # A click whose press and release arrive together: both changes reach the card.
    tm send-keys -H $(printf '\033[<0;3;4M\033[<0;3;4m' | od -An -tx1)
    pointer_is 6 "left up, right up, row 4, column 3 (x 16, y 24)"
    # The wheel is not a button.
    mouse 64 30 10 M
    sleep 0.1
    pointer_is 6 "left up"
    # The pointer mark: shown once the terminal reports motion, as an inverted cell.
    key_is 0,61 F3
    mouse 0 20 6 M
    mouse 32 21 6 M
    pointer_is 8 "left down, right up, row 6, column 21"
    wait_until '[ "$(cell_colours 6 21)" = "07" ]' "the pointer mark inverts its cell" 3
    expect_eq "$(cell_colours 6 20)" "70" "the cell the pointer left is itself again"
    mouse 0 21 6 m
    key_is 0,61 F3
    wait_until '[ "$(cell_colours 6 21)" = "70" ]' "the pointer mark hidden" 3
}

# Whether the program has sent these bytes since the pane's output began to be recorded.
sent() { grep -qF -- "$(printf "$1")" "$WORK/output"; }

# The cursor mark: tmux shows whether and where, its output record shows the shape asked for
# (DECSCUSR where the description has Ss, "very visible" otherwise).
check_cursor_mark() {
    local underline=$1 block=$2
    expect_eq "$(pane_format '#{cursor_flag}')" 0 "cursor hidden outside line input"
    : >"$WORK/output"
    tm pipe-pane -o "cat >>'$WORK/output'"
    key_is 0,60 F2
    wait_until '[ "$(pane_format "#{cursor_flag} #{cursor_x} #{cursor_y}")" = "1 74 17" ]' \
        "underline cursor mark at row 18, column 75" 3
    if [ -n "$underline" ] && ! sent "$underline"; then fail "no underline shape sent"; fi
    key_is 0,60 F2
    wait_for "Cursor: block"
    expect_eq "$(pane_format '#{cursor_flag}')" 1 "block cursor mark shown"
    if ! sent "$block"; then fail "no block shape sent"; fi
    key_is 0,60 F2
    wait_until '[ "$(pane_format "#{cursor_flag}")" = 0 ]' "cursor mark hidden again" 3
    tm pipe-pane
}

for term in tmux-256color screen; do
    CURRENT="$term"
    KEYS_SENT=0
    start_pane 80 25 "$term" "$TERMCHECK"
    wait_for "Esc twice leaves" || continue
    check_glyphs
    check_colour_grid
    check_blinking
    if [ "$term" = screen ]; then
        check_cursor_mark "" '\033[34l'
    else
        check_cursor_mark '\033[3 q' '\033[1 q'
    fi
    check_keys
    check_pointer
    tm send-keys Escape
    wait_for "Esc again leaves"
    tm send-keys Escape
    wait_for "EXIT=0" && wait_for "Test card closed after $((KEYS_SENT + 2)) keys"
    expect_terminal_restored
done

finish
