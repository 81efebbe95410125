#!/usr/bin/env bash
# The headless runner starts a window program on a virtual display; the program saves a
# picture of its window after the delay and another when the trigger file appears, prints
# where, and its exit status 0 comes back.
set -uo pipefail
demo="$1"
here="$(cd "$(dirname "$0")" && pwd)"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
(sleep 2.5 && touch "$shots/take") &
out="$(QV_SCREENSHOT_DIR="$shots" QV_SCREENSHOT_AFTER=1 \
  "$here/../../../scripts/lib/headless.sh" "$demo" --quit-after 5 2>&1)"
status=$?
echo "$out"
fail() { echo "FAIL: $*"; exit 1; }
[[ $status -eq 0 ]] || fail "exit status $status"
for n in 001 002; do
  file="$shots/window-$n.png"
  grep -q "screenshot: $file" <<<"$out" || fail "no path printed for $file"
  [[ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] \
    || fail "$file is not a PNG"
  # Width and height from the PNG header: the window's 1280 x 800.
  size="$(od -An -tu1 -j16 -N8 "$file" | tr -s ' ' | sed 's/^ //')"
  [[ "$size" == "0 0 5 0 0 0 3 32" ]] || fail "$file has the size bytes $size"
done
[[ ! -e "$shots/take" ]] || fail "the trigger file was not taken"
echo "two pictures saved and the program left with status 0"
