#!/usr/bin/env bash
# The whole program with the real engine and the stand-in: after start-up the window shows the
# stand-in's home page (its solid #1E88E5 block at the top left, in a picture of the window).
set -euo pipefail
program="$1"
top="$(cd "$(dirname "$0")/../../.." && pwd)"
cd "$top"
port=$((20000 + RANDOM % 20000))
work="$(mktemp -d)"
cleanup() {
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null || true
  scripts/standin stop --port "$port" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

scripts/standin start --port "$port" >/dev/null
scripts/standin flags --port "$port" >"$work/flags"
mkdir -p "$work/shots" "$work/data"
# A profile of its own, so the test never touches the user's.
XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen QV_SCREENSHOT_DIR="$work/shots" \
  QV_SCREENSHOT_AFTER=3600 QV_DEMO_ENGINE_FLAGS="$work/flags" "$program" >"$work/out" 2>&1 &
pid=$!

# Ask for a picture every second until the page shows, for at most 40 s.
for ((i = 1; i <= 40; i++)); do
  sleep 1
  kill -0 "$pid" 2>/dev/null || { cat "$work/out"; echo "FAIL: the program ended"; exit 1; }
  touch "$work/shots/take"
  sleep 0.3
  shot="$(ls "$work/shots"/window-*.png 2>/dev/null | tail -n 1 || true)"
  [[ -n "$shot" ]] || continue
  colour="$(python3 tests/e2e/shell/png_pixel.py "$shot" 100 100)"
  # The page arrives as JPEG frames: each channel within a few steps of the block's colour.
  if python3 -c "import sys; a=bytes.fromhex('$colour'); b=bytes.fromhex('1e88e5'); sys.exit(max(abs(x-y) for x,y in zip(a,b)) > 12)"; then
    echo "PASS: the stand-in's page is in the window after ${i} s"
    exit 0
  fi
done
echo "FAIL: last picture's pixel (100,100) is ${colour:-none}"
tail -n 20 "$work/out"
exit 1
