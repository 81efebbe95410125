#!/usr/bin/env bash
# The whole program with the real engine and the stand-in, driven like a person would: the
# page reads the bridge object with the stored device id, a cross-site frame sees no bridge,
# typed text reaches the page's field, and a link to a foreign host opens in the default browser
# while the view stays, the foreign document never asked for. Back at the first page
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
redirect_link=(200 240)

export QV_DEMO_OPENED_LOG="$work/opened"
standin_up
program_up
drive wait-pixel 40 "${home_block[@]}" >/dev/null

# Nothing before the first page: back twice leaves the home page where it is and the program
# running (the link it then follows is on the home page).
drive key Alt+Left >/dev/null
drive key Alt+Left >/dev/null

# Back to the home page, the first entry. A report from a page can come before the shell has
# heard of the page's history entry, and a back with nothing to go back to does nothing: a
# second back is then the one that counts, and at the first page one more changes nothing.
back_home() {
  drive key Alt+Left >/dev/null
  ( drive wait-pixel 10 "${home_block[@]}" >/dev/null 2>&1 ) && return 0
  drive key Alt+Left >/dev/null
  drive wait-pixel 20 "${home_block[@]}" >/dev/null
}

# The bridge object holds the device id that the preference file stores.
drive click "${link_bridge[@]}" >/dev/null
bridge="$(report bridge)"
device_id="$(node -e "process.stdout.write(JSON.parse(process.argv[1]).deviceId || '')" "$bridge")"
[[ "$device_id" =~ ^[0-9a-f-]{36}$ ]] || fail "the bridge object holds no device id: $bridge"
grep -aq -- "$device_id" "$work/data/quorvane/preferences.qvp" \
  || fail "device id $device_id is not the stored one"
echo "ok: the page reads the bridge object: $bridge"

back_home
drive click "${link_frame[@]}" >/dev/null
frame="$(report frame)"
[[ "$frame" == absent ]] || fail "the cross-site frame sees a bridge object: $frame"
echo "ok: the cross-site frame sees no bridge object"

back_home
drive click "${link_text[@]}" >/dev/null
drive wait-pixel 20 380 30 ffffff 30 >/dev/null  # the field has replaced the blue block
drive click "${text_field[@]}" >/dev/null
drive type "Hello, stand-in 42" >/dev/null
report_is echo "Hello, stand-in 42"
echo "ok: typed text reaches the text field"

back_home
drive click "${link_foreign[@]}" >/dev/null
drive wait-pixel 20 "${foreign_link_block[@]}" >/dev/null
report_is foreign-shown 1
# A click on a link to a foreign host: the default browser gets the address, once, and the
# engine never asks for the foreign document; the view stays on the page it showed.
drive click "${outside_link[@]}" >/dev/null
for ((i = 0; i < 100; i++)); do [[ -s "$work/opened" ]] && break; sleep 0.1; done
[[ "$(cat "$work/opened" 2>/dev/null)" == "https://outside.example/" ]] \
  || fail "the default browser got: $(cat "$work/opened" 2>/dev/null)"
# A server's redirect to a foreign host is cancelled before it is sent, and the page stays.
drive click "${redirect_link[@]}" >/dev/null
for ((i = 0; i < 100; i++)); do [[ "$(reports)" == *'/redirect-foreign'* ]] && break; sleep 0.1; done
drive wait-pixel 20 "${foreign_link_block[@]}" >/dev/null
status="$(reports)"
[[ "$status" != *'"outside.example/"'* ]] || fail "the engine asked for the foreign document"
[[ "$status" == *'/redirect-foreign'* ]] || fail "the redirect was never asked for"
report_is foreign-shown 1
echo "ok: a foreign link opens in the default browser, a foreign redirect is cancelled, the view stays"

drive close >/dev/null
rc=0
wait "$pid" || rc=$?
pid=""
[[ "$rc" == 0 ]] || fail "closing the window ended the program with status $rc"
echo "ok: back at the first page kept the program; closing the window ends it"
echo PASS
