#!/usr/bin/env bash
# Everyday input through the whole program and its window: a field the page focuses by itself
# takes typing at start with no click, keys typed while the offline overlay shows never reach
# the page, Ctrl+A then Delete empties a field, a copy in the page lands on the desktop's
# clipboard and a paste brings it back through the page's paste event, and Shift+click
# extends a selection. Input methods are told where the field's caret is.
set -euo pipefail
program="$1"
cd "$(dirname "$0")/../../.."
source tests/e2e/shell/drive.sh

# Places on the stand-in's pages, in logical pixels of the window.
home_block=(100 100 1e88e5)
editing_link=(740 75)
edit_field=(200 30)
words_block=(390 105 fff59d)
before_alpha=(1 120)
after_gamma=(290 120)

# Waits until the desktop's clipboard holds the text.
clipboard_is() {
  local wanted="$1" i held=""
  for ((i = 0; i < 80; i++)); do
    held="$(drive clipboard)"
    [[ "$held" == "$wanted" ]] && return 0
    sleep 0.25
  done
  fail "the desktop's clipboard holds '$held', not '$wanted'"
}

standin_up
program_up
drive wait-pixel 40 "${home_block[@]}" >/dev/null
drive type "hi" >/dev/null
report_is note-keys "hi"
echo "ok: the field the page focused at start takes typing with no click"

drive connectivity none >/dev/null
drive wait-text 20 "No internet connection" >/dev/null
drive type "x" >/dev/null
drive key Ctrl+KeyA >/dev/null
drive connectivity ethernet >/dev/null
drive wait-pixel 30 "${home_block[@]}" >/dev/null
drive type "y" >/dev/null
# The page keeps its log across the reload that the end of the overlay makes.
report_is note-keys "hiy"
echo "ok: keys typed while the offline overlay shows do not reach the page"

drive click "${editing_link[@]}" >/dev/null
drive wait-pixel 20 "${words_block[@]}" >/dev/null
drive click "${edit_field[@]}" >/dev/null
drive type "copy me" >/dev/null
report_is edit "copy me"
# Input methods would show their candidates at the caret: at the end of the text, in the field.
caret_after_text() {
  local i x y w h
  for ((i = 0; i < 80; i++)); do
    read -r x y w h _ <<<"$(drive caret) 0 0 0 0"
    [[ "$x" =~ ^[0-9]+$ ]] && ((x > 60 && x < 400 && y >= 0 && y + h <= 60 && h > 10)) && return 0
    sleep 0.25
  done
  fail "input methods are told the caret is at '$(drive caret)'"
}
caret_after_text
echo "ok: input methods are told the caret is at the end of the typed text"
drive key Ctrl+KeyA >/dev/null
drive key Ctrl+KeyC >/dev/null
clipboard_is "copy me"
drive key Delete >/dev/null
report_is edit ""
echo "ok: Ctrl+A then Delete empties the field, and the copy is on the desktop's clipboard"

drive set-clipboard "from the desktop" >/dev/null
drive key Ctrl+KeyV >/dev/null
report_is pasted "from the desktop"
report_is edit "from the desktop"
echo "ok: a paste brings the desktop's clipboard through the page's paste event"

drive click "${before_alpha[@]}" >/dev/null
drive click "Shift+${after_gamma[0]}" "${after_gamma[1]}" >/dev/null
report_is selection "alpha beta gamma"
echo "ok: Shift+click extends the selection"
echo PASS
