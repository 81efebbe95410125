#!/usr/bin/env bash
# The Windows program under Wine on the run's virtual display: its first frame comes, then the
# start-up error overlay (no browser plugin serves the channels in this build) with its
# message and the Retry button in the theme's primary colour.
set -euo pipefail
exe="$1"
picture="${2:-}"  # where to keep the screen's picture, if anywhere
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../../.." && pwd)"
source "$top/scripts/lib/wine-env.sh"
qv_wine_prefix
if [[ -z "${DISPLAY:-}" ]]; then
  echo "FAIL: no display; run through CTest, whose wine_server_start gives one"
  exit 1
fi
primary=525a92  # tone 40 of the theme's seed, as the Linux goldens show it

work="$(mktemp -d)"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

QV_PRINT_FIRST_FRAME=1 QV_PRINT_SHOWN_TEXTS=1 "$qv_wine" "$exe" >"$work/out" 2>"$work/err" &
pid=$!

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

wait_for_line '^first-frame-realtime-ns: [0-9]+' 90
wait_for_line '^shown-texts: .*Unable to start WebView: .*Retry' 60
grep -E '^shown-texts: .*Unable to start WebView' "$work/out" | tail -n 1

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
echo "PASS: error overlay with a ${width}x${height} Retry button in #$primary"
