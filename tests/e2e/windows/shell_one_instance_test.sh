#!/usr/bin/env bash
# The Windows program under Wine started twice on one profile: the second start asks the
# first window to the front and ends with status 0 before it shows a window; the first goes on.
set -euo pipefail
exe="$1"
source "$(cd "$(dirname "$0")" && pwd)/program_screen.sh"

qv_start_program "$exe"
wait_for_line '^first-frame-realtime-ns: [0-9]+' 90

status=0
timeout 60 "$qv_wine" "$exe" >"$work/second-out" 2>"$work/second-err" || status=$?
if [[ "$status" != 0 ]]; then
  echo "FAIL: the second start ended with status $status"
  cat "$work/second-out" "$work/second-err"
  exit 1
fi
if grep -q '^first-frame-realtime-ns' "$work/second-out"; then
  echo "FAIL: the second start showed a window of its own"
  exit 1
fi
grep -q "the open window was brought to the front" "$work/second-err" || {
  echo "FAIL: the second start said:"
  cat "$work/second-err"
  exit 1
}
deadline=$((SECONDS + 30))
until grep -q "another start brought the window to the front" "$work/err"; do
  if ((SECONDS >= deadline)) || ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the first window was not asked to the front"
    cat "$work/err"
    exit 1
  fi
  sleep 0.1
done
kill -0 "$pid" || { echo "FAIL: the first program ended"; exit 1; }
echo "PASS: a second start brings the first window to the front and ends"
