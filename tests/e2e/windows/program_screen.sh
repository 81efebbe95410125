# Sourced by the whole-program tests under Wine: starts the program on the run's virtual
# display, waits for the lines it prints, and finds the Retry button on the screen.
# Sets: top (the checkout), work (a scratch folder removed at exit), pid (the program's).
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
source "$top/scripts/lib/wine-env.sh"
qv_wine_prefix
if [[ -z "${DISPLAY:-}" ]]; then
  echo "FAIL: no display; run through CTest, whose wine_server_start gives one"
  exit 1
fi
primary=525a92  # tone 40 of the theme's seed, as the Linux goldens show it

work="$(mktemp -d)"
pid=""
qv_cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap qv_cleanup EXIT

# qv_start_program EXE: runs it in the background, its output in $work/out and $work/err.
qv_start_program() {
  QV_PRINT_FIRST_FRAME=1 QV_PRINT_SHOWN_TEXTS=1 "$qv_wine" "$1" >"$work/out" 2>"$work/err" &
  pid=$!
}

# Waits until the program prints a line matching $1, for at most $2 seconds.
wait_for_line() {
  local pattern="$1" deadline=$((SECONDS + $2))
  while ! grep -qE "$pattern" "$work/out"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "FAIL: the program ended while waiting for '$pattern'"
      cat "$work/out" "$work/err"
      exit 1
    fi
    if ((SECONDS >= deadline)); then
      echo "FAIL: no line '$pattern' within $2 s"
      cat "$work/out" "$work/err"
      exit 1
    fi
    sleep 0.1
  done
}

# qv_check_retry_button [PICTURE]: the Retry button in the theme's primary colour is on the
# screen; the screen is kept as PICTURE (PNG) when given. Sets retry_x and retry_y to the
# button's centre on the screen.
qv_check_retry_button() {
  local picture="${1:-}" deadline count x0 y0 x1 y1 width height
  # The overlay's frame is presented; the X server may show it a moment later.
  deadline=$((SECONDS + 20))
  while :; do
    xwd -root -silent -display "$DISPLAY" >"$work/screen.xwd"
    read -r count x0 y0 x1 y1 < <(python3 "$top/scripts/lib/screen_picture.py" count \
      "$primary" <"$work/screen.xwd")
    ((count >= 1500 || SECONDS >= deadline)) && break
    sleep 0.2
  done
  if [[ -n "$picture" ]]; then
    python3 "$top/scripts/lib/screen_picture.py" png "$picture" <"$work/screen.xwd"
    echo "the screen: $picture"
  fi
  if ((count < 1500)); then
    echo "FAIL: the Retry button's colour #$primary covers $count pixels"
    exit 1
  fi
  width=$((x1 - x0 + 1))
  height=$((y1 - y0 + 1))
  if ((width < 60 || width > 200 || height < 30 || height > 60)); then
    echo "FAIL: the #$primary area is ${width}x${height}, not a button"
    exit 1
  fi
  retry_x=$(((x0 + x1) / 2))
  retry_y=$(((y0 + y1) / 2))
  echo "PASS: error overlay with a ${width}x${height} Retry button in #$primary"
}
