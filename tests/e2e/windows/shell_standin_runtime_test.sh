#!/usr/bin/env bash
# The Windows program under Wine with the stand-in WebView2 runtime in place of the real one,
# on the run's virtual display, driven through the stand-in's script file:
#   start: the loading overlay, the page hidden; the navigation completes: the overlay goes and
#   the stand-in's colour fills the window where the program places the view (screen picture);
#   the browser process exits: the error overlay with Retry; Retry makes a new environment and
#   the page shows again; the page's script dialogs are the app's, answered from the keyboard; a
#   failed navigation: the error overlay. The program never ends on its own meanwhile.
# Usage: shell_standin_runtime_test.sh EXE STANDIN_DLL [PICTURE]
set -euo pipefail
exe="$1"
standin="$2"
picture="${3:-}"  # where to keep the screen's picture of the page, if anywhere
source "$(cd "$(dirname "$0")" && pwd)/program_screen.sh"
colour=3a9f6e

# The program and the stand-in read Windows paths; Wine's Z: drive is the Unix root.
windows_path() { local p; p="$(realpath -m "$1")"; echo "Z:${p//\//\\}"; }
script="$work/script"
log="$work/standin.log"
: >"$script"
: >"$log"
tell() { echo "$1" >>"$script"; }

fail() {
  echo "FAIL: $1"
  echo "--- program"; cat "$work/out" "$work/err"
  echo "--- stand-in"; cat "$log" 2>/dev/null || true
  exit 1
}

count_log() { grep -cE "$1" "$log" || true; }
# Waits until the stand-in's log has more than $2 lines matching $1, for at most $3 seconds.
wait_for_log() {
  local pattern="$1" more_than="$2" deadline=$((SECONDS + $3))
  while (($(count_log "$pattern") <= more_than)); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for '$pattern'"
    ((SECONDS < deadline)) || fail "no stand-in line '$pattern' within $3 s"
    sleep 0.1
  done
}

# The stand-in's colour on screen: sets colour_count and the area it covers.
measure_colour() {
  xwd -root -silent -display "$DISPLAY" >"$work/screen.xwd"
  read -r colour_count cx0 cy0 cx1 cy1 < <(python3 "$top/scripts/lib/screen_picture.py" count \
    "$colour" <"$work/screen.xwd")
}
wait_for_colour() {
  local deadline=$((SECONDS + 60))
  while :; do
    measure_colour
    ((colour_count >= 100000)) && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for the page"
    ((SECONDS < deadline)) || fail "the stand-in's colour covers $colour_count pixels"
    sleep 0.2
  done
}

QV_WEBVIEW2_LOADER="$(windows_path "$standin")" QV_STANDIN_SCRIPT="$(windows_path "$script")" \
  QV_STANDIN_LOG="$(windows_path "$log")" QV_STANDIN_COLOUR="$colour" QV_PRINT_PAGE_SHOWN=1 \
  qv_start_program "$exe"
wait_for_line '^first-frame-realtime-ns: [0-9]+' 90
wait_for_log '^event NavigationStarting' 0 120
grep -q '^page-shown' "$work/out" && fail "the page showed before its navigation completed"
for setting in AreDevToolsEnabled IsStatusBarEnabled IsZoomControlEnabled AreHostObjectsAllowed \
  AreBrowserAcceleratorKeysEnabled IsSwipeNavigationEnabled AreDefaultScriptDialogsEnabled; do
  grep -q "^call Settings.put_$setting 0 => ok" "$log" || fail "$setting was not turned off"
done
measure_colour
((colour_count < 1000)) || fail "the view shows ($colour_count pixels) under the loading overlay"
echo "PASS: loading overlay while the navigation runs"

tell complete-navigation
wait_for_line '^page-shown-realtime-ns: [0-9]+' 60
wait_for_colour
width=$((cx1 - cx0 + 1))
height=$((cy1 - cy0 + 1))
if [[ -n "$picture" ]]; then
  python3 "$top/scripts/lib/screen_picture.py" png "$picture" <"$work/screen.xwd"
  echo "the screen: $picture"
fi
# The view fills the window's client area (Wine's X window for it): one solid block.
read -r wx wy ww wh < <(xwininfo -display "$DISPLAY" -name Quorvane | awk '
  /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
  /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
((colour_count * 100 >= width * height * 99)) || fail "the page is not one block ($colour_count in ${width}x${height})"
((cx0 == wx && cy0 == wy && width == ww && height == wh)) ||
  fail "the page is ${width}x${height}+${cx0}+${cy0}, the window's client area ${ww}x${wh}+${wx}+${wy}"
echo "PASS: the page fills the window's client area (${width}x${height}+${cx0}+${cy0})"

# Waits until the program has shown an overlay with Retry more than $1 times.
wait_for_retry_overlays() {
  local deadline=$((SECONDS + 60))
  while (($(grep -cE '^shown-texts: .*Retry' "$work/out") <= $1)); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for the error overlay"
    ((SECONDS < deadline)) || fail "no error overlay with Retry within 60 s"
    sleep 0.1
  done
}

environments=$(count_log '^call CreateCoreWebView2EnvironmentWithOptions')
tell browser-exit
wait_for_retry_overlays 0
# The pointer over the window but off the button, which it would tint: an earlier test may
# have left it there.
xdotool mousemove --sync "$((wx + 20))" "$((wy + 20))"
qv_check_retry_button
starts=$(count_log '^event NavigationStarting')
xdotool mousemove --sync "$retry_x" "$retry_y" click 1
wait_for_log '^call CreateCoreWebView2EnvironmentWithOptions' "$environments" 60
echo "PASS: after the browser process exited, Retry made a new environment"
wait_for_log '^event NavigationStarting' "$starts" 120
tell complete-navigation
wait_for_colour
echo "PASS: the page shows again"

# The page's script dialogs are the app's own, answered from the keyboard; the page waits.
tell 'script-dialog prompt What is your name?'
wait_for_line '^shown-texts: .*What is your name\?' 60
xdotool type --delay 50 'Ann'
xdotool key Return
wait_for_log '^outcome ScriptDialogOpening prompt accepted=1 result=Ann$' 0 60
tell 'script-dialog confirm Leave the draft?'
wait_for_line '^shown-texts: .*Leave the draft\?.*Cancel' 60
xdotool key Escape
wait_for_log '^outcome ScriptDialogOpening confirm accepted=0 result=$' 0 60
echo "PASS: the page's dialogs are the app's, and their answers reach the page"

# Downloads: none without the user's press in the page; after one, each lands in the user's
# Downloads folder under its own name, numbered when taken, and the user is told where.
name="report-$$-$RANDOM"
tell "download https://quorvane.example/files/$name.pdf"
wait_for_line '^shown-texts: .*Download blocked: the page started it without a click or key press' 60
wait_for_log '^outcome DownloadStarting canceled' 0 60
xdotool mousemove --sync "$((wx + ww / 2))" "$((wy + wh / 2))" click 1
saved=()
# What the downloads saved goes at the end, whatever the outcome.
trap 'rm -f "${saved[@]}"; qv_cleanup' EXIT
for file in "$name.pdf" "$name (1).pdf"; do
  tell "download https://quorvane.example/files/$name.pdf"
  pattern="$(sed 's/[().]/\\&/g' <<<"$file")"  # the name as a pattern: "(1)" is no group
  wait_for_line "^shown-texts: .*“$pattern” saved in " 60
  # The program's lines end in CR LF, as Windows writes them.
  folder="$(grep -E "^shown-texts: .*“$pattern” saved in " "$work/out" | tail -n 1 | tr -d '\r' |
    sed -E "s/.*“$pattern” saved in ([^|]*[^ |]).*/\1/")"
  path="$("$qv_wine" winepath -u "$folder\\$file" 2>/dev/null)"
  saved+=("$path")
  size="$(stat -L -c %s "$path" 2>&1 || true)"
  [[ "$size" == 1024 ]] || fail "$path does not hold the download ($size)"
done
grep -q 'dialog=shown' "$log" && fail "the runtime's own download UI showed"
echo "PASS: downloads need a press, land numbered in the Downloads folder, and the user is told"

# A page that fails to load: the browser goes once more, and the navigation Retry starts fails.
overlays=$(grep -cE '^shown-texts: .*Retry' "$work/out")
tell browser-exit
wait_for_retry_overlays "$overlays"
starts=$(count_log '^event NavigationStarting')
xdotool mousemove --sync "$retry_x" "$retry_y" click 1
wait_for_log '^event NavigationStarting' "$starts" 120
tell 'fail-navigation 7'
wait_for_retry_overlays "$((overlays + 1))"
measure_colour
((colour_count < 1000)) || fail "the view shows ($colour_count pixels) under the error overlay"
echo "PASS: a failed navigation shows the error overlay"

kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
echo "PASS: the program is still running"
