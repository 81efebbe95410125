#!/usr/bin/env bash
# Files dropped from the desktop onto the page, through the whole program and its window: the
# page's drop zone reads the files it is given. A drag of web addresses, one dropped where the
# window shows no page (outside it, or under a dialog of the app) is refused, and the page
# hears none of them.
set -euo pipefail
program="$1"
cd "$(dirname "$0")/../../.."
source tests/e2e/shell/drive.sh

# Places on the stand-in's pages, in logical pixels of the window.
home_block=(100 100 1e88e5)
ask_link=(520 50 8e24aa)
confirm_block=(200 30 ffb300)
drop_zone=(430 270 00897b)
outside_window=(1400 300)

# name:size:sha256 of a file, as the page reports it.
described() { echo "$(basename "$1"):$(stat -c %s "$1"):$(sha256sum "$1" | cut -d' ' -f1)"; }

mkdir -p "$work/drag"
printf 'abc' >"$work/drag/a.txt"
head -c 70000 /dev/urandom >"$work/drag/b b.bin"

standin_up
program_up
drive wait-pixel 40 "${home_block[@]}" >/dev/null
drive click "${ask_link[0]}" "${ask_link[1]}" >/dev/null
drive wait-pixel 20 "${drop_zone[@]}" >/dev/null

address="https://outside.example/a.txt"
[[ "$(drive drop-urls "${drop_zone[0]}" "${drop_zone[1]}" "$address")" == refused ]] ||
  fail "a drag of a web address was taken"
[[ "$(drive drop-files "${outside_window[@]}" "$work/drag/a.txt")" == refused ]] ||
  fail "files dropped outside the window were taken"
drive click "${confirm_block[0]}" "${confirm_block[1]}" >/dev/null
drive wait-text 20 "Sure?" >/dev/null
[[ "$(drive drop-files "${drop_zone[0]}" "${drop_zone[1]}" "$work/drag/a.txt")" == refused ]] ||
  fail "files dropped on the app's dialog were taken"
drive key Escape >/dev/null
report_is confirm false
echo "ok: web addresses, and files where the window shows no page, are refused"

both="$work/drag/a.txt|$work/drag/b b.bin"
[[ "$(drive drop-files "${drop_zone[0]}" "${drop_zone[1]}" "$both")" == accepted ]] ||
  fail "files dropped on the page were refused"
# The page heard one drag: this one.
report_is dropped "1 $(described "$work/drag/a.txt"),$(described "$work/drag/b b.bin")"
echo "ok: files dropped on the page reach its drop handler, which reads them"
echo PASS
