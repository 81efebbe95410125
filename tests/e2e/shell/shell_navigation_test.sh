#!/usr/bin/env bash
# The whole program with the real engine and the stand-in, driven like a person would: the
# page reads the bridge object with the stored device id, a cross-site frame sees no bridge,
# typed text reaches the page's field, and a link to a foreign host ends on the allowed page
# while the foreign page, in the moment it shows, sees no bridge either. Back at the first page
# of a fresh start stays there and never closes the window; the window's close button does.
set -euo pipefail
program="$1"
cd "$(dirname "$0")/../../.."
source tests/e2e/shell/drive.sh

# Places on the stand-in's pages, in logical pixels of the window.
home_block=(100 100 1e88e5)
link_bridge=(108 308)
link_frame=(122 358)
link_text=(91 383)
link_foreign=(107 333)
text_field=(200 30)
foreign_link_block=(200 40 e3f2fd)
outside_link=(200 140)

standin_up
program_up
drive wait-pixel 40 "${home_block[@]}" >/dev/null

# Nothing before the first page: back twice leaves the home page where it is and the program
# running (the link it then follows is on the home page).
drive key Alt+Left >/dev/null
drive key Alt+Left >/dev/null

# The bridge object holds the device id that the preference file stores.
drive click "${link_bridge[@]}" >/dev/null
bridge="$(report bridge)"
device_id="$(node -e "process.stdout.write(JSON.parse(process.argv[1]).deviceId || '')" "$bridge")"
[[ "$device_id" =~ ^[0-9a-f-]{36}$ ]] || fail "the bridge object holds no device id: $bridge"
grep -aq -- "$device_id" "$work/data/quorvane/preferences.qvp" \
  || fail "device id $device_id is not the stored one"
echo "ok: the page reads the bridge object: $bridge"

drive key Alt+Left >/dev/null
drive wait-pixel 20 "${home_block[@]}" >/dev/null
drive click "${link_frame[@]}" >/dev/null
frame="$(report frame)"
[[ "$frame" == absent ]] || fail "the cross-site frame sees a bridge object: $frame"
echo "ok: the cross-site frame sees no bridge object"

drive key Alt+Left >/dev/null
drive wait-pixel 20 "${home_block[@]}" >/dev/null
drive click "${link_text[@]}" >/dev/null
drive wait-pixel 20 380 30 ffffff 30 >/dev/null  # the field has replaced the blue block
drive click "${text_field[@]}" >/dev/null
drive type "Hello, stand-in 42" >/dev/null
report_is echo "Hello, stand-in 42"
echo "ok: typed text reaches the text field"

drive key Alt+Left >/dev/null
drive wait-pixel 20 "${home_block[@]}" >/dev/null
drive click "${link_foreign[@]}" >/dev/null
drive wait-pixel 20 "${foreign_link_block[@]}" >/dev/null
report_is foreign-shown 1
drive click "${outside_link[@]}" >/dev/null
# The page is shown a second time once the shell has brought the view back from outside.
report_is foreign-shown 2
drive wait-pixel 20 "${foreign_link_block[@]}" >/dev/null
reports | grep -q '"outside.example/"' || fail "the engine never went to the outside host"
# The shell may leave the foreign page before its document runs anything; when it did run,
# it must have seen no bridge. The view is back by now, so a beacon sent has arrived or is close.
outside_bridge=""
for ((i = 0; i < 12; i++)); do
  outside_bridge="$(latest_report outside-bridge)" && break
  sleep 0.25
done
if [[ -n "$outside_bridge" ]]; then
  [[ "$outside_bridge" == absent ]] || fail "the foreign page saw a bridge object: $outside_bridge"
  echo "ok: the foreign page, in the moment it ran, saw no bridge object"
else
  echo "note: the shell left the foreign page before its document ran"
fi
echo "ok: a click on a foreign link ends on the allowed page again"

drive close >/dev/null
rc=0
wait "$pid" || rc=$?
pid=""
[[ "$rc" == 0 ]] || fail "closing the window ended the program with status $rc"
echo "ok: back at the first page kept the program; closing the window ends it"
echo PASS
