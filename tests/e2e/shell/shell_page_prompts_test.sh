#!/usr/bin/env bash
# Pages that ask the user, through the whole program and its window: confirm() answered with
# OK and with Cancel, prompt() with typed text, new windows on the service's own host and
# outside it, a window a timer opens with no click, and a download beside a file of the same
# name in the desktop's download folder, files chosen (or not) in the chooser, and a page's
# full screen left with Escape.
set -euo pipefail
program="$1"
cd "$(dirname "$0")/../../.."
source tests/e2e/shell/drive.sh

# Places on the stand-in's pages, in logical pixels of the window.
home_block=(100 100 1e88e5)
ask_link=(520 50 8e24aa)
confirm_block=(200 30 ffb300)
prompt_block=(200 110 43a047)
own_blank=(200 190)
foreign_blank=(200 270)
download_block=(200 350)
timer_block=(200 430)
file_input=(200 510)
opened_block=(100 100 5e35b1)
full_screen_block=(570 30)

# Waits until the file exists and holds the text.
file_holds() {
  local file="$1" text="$2" i
  for ((i = 0; i < 80; i++)); do
    [[ -f "$file" ]] && grep -qF -- "$text" "$file" && return 0
    sleep 0.25
  done
  fail "$file does not hold '$text'"
}

mkdir -p "$work/config" "$work/dl"
printf 'XDG_DOWNLOAD_DIR="%s"\n' "$work/dl" >"$work/config/user-dirs.dirs"
echo old >"$work/dl/report.txt"
export QV_DEMO_OPENED_LOG="$work/opened"

standin_up
program_up
drive wait-pixel 40 "${home_block[@]}" >/dev/null
drive click "${ask_link[0]}" "${ask_link[1]}" >/dev/null
drive wait-pixel 20 "${confirm_block[@]}" >/dev/null

drive click "${confirm_block[0]}" "${confirm_block[1]}" >/dev/null
drive wait-text 20 "Sure?" >/dev/null
drive click-text OK >/dev/null
report_is confirm true
drive click "${confirm_block[0]}" "${confirm_block[1]}" >/dev/null
drive wait-text 20 "Sure?" >/dev/null
drive key Escape >/dev/null
report_is confirm false
drive click "${confirm_block[0]}" "${confirm_block[1]}" >/dev/null
drive wait-text 20 "Sure?" >/dev/null
drive click-text Cancel >/dev/null
report_is confirm false
echo "ok: confirm() gets OK as true, Cancel and Escape as false"

drive click "${prompt_block[0]}" "${prompt_block[1]}" >/dev/null
drive wait-text 20 "Name?" >/dev/null
drive type "ette" >/dev/null
drive key Return >/dev/null
report_is prompt "Anette"
echo "ok: prompt() returns the typed text"

drive click "${own_blank[@]}" >/dev/null
drive wait-pixel 20 "${opened_block[@]}" >/dev/null
report_is opened /opened
echo "ok: a new window on the own host shows in the view"

drive key Alt+Left >/dev/null
drive wait-pixel 20 "${confirm_block[@]}" >/dev/null
drive click "${foreign_blank[@]}" >/dev/null
file_holds "$work/opened" "https://outside.example/blank"
echo "ok: a new window outside goes to the default browser"

drive click "${timer_block[@]}" >/dev/null
report timer-open >/dev/null
# One more page load after the timer: by then the engine has told the plugin of the window.
drive key Alt+Left >/dev/null
drive wait-pixel 20 "${confirm_block[@]}" >/dev/null
[[ "$(wc -l <"$work/opened")" -eq 1 ]] || fail "the timer's window reached the opener: $(cat "$work/opened")"
echo "ok: a window a timer opens reaches no opener"

mkdir -p "$work/pick"
printf 'abc' >"$work/pick/a.txt"
printf 'hello' >"$work/pick/b b.txt"
drive click "${file_input[@]}" >/dev/null
drive choose-files "$work/pick/a.txt|$work/pick/b b.txt" >/dev/null
report_is files "a.txt:3,b b.txt:5"
drive click "${file_input[@]}" >/dev/null
drive choose-cancel >/dev/null
report_is files cancel
echo "ok: files chosen in the chooser reach the page, and a cancel reaches it as one"

drive click "${download_block[@]}" >/dev/null
file_holds "$work/dl/report (1).txt" "quorvane download"
[[ "$(cat "$work/dl/report.txt")" == old ]] || fail "the existing file was overwritten"
drive wait-text 20 "“report (1).txt” saved in $work/dl" >/dev/null
echo "ok: a download lands under a numbered name and the notice says where"

# Waits until the window's shown area ends with $1; prints it.
area_is() {
  local wanted="$1" i area=""
  for ((i = 0; i < 80; i++)); do
    area="$(drive shown-area)"
    [[ "$area" == *"$wanted" ]] && { echo "$area"; return 0; }
    sleep 0.25
  done
  fail "the window is at '$area', not '$wanted'"
}
before="$(area_is normal)"
drive click "${full_screen_block[@]}" >/dev/null
report full-screen >/dev/null
read -r _ _ width height _ <<<"$(area_is full-screen)"
report_is size "${width}x${height}"
[[ "$before" != *" ${width} ${height} normal" ]] || fail "full screen is the window's own size"
drive key Escape >/dev/null
report_is full-screen out
area_is "$before" >/dev/null
echo "ok: a page's full screen fills the screen with the page, and Escape gives the window back"
echo PASS
