#!/usr/bin/env bash
# The whole program read through a real accessibility bus, as a screen reader meets it: the
# program is on the bus; with the service unreachable the error overlay is an alert with its
# message and a Retry push button, whose press through AT-SPI's action brings the busy loading
# overlay; a page's heading and link are read by role and name under the window's tree, and the
# link pressed through AT-SPI opens its page. The program runs on a virtual X display with Qt's xcb platform (the offscreen
# platform has no accessibility bridge), on a session bus and accessibility bus of the test's own.
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
if [[ -z "${QV_OWN_SESSION_BUS:-}" ]]; then
  exec env QV_OWN_SESSION_BUS=1 dbus-run-session -- bash "$here/$(basename "$0")" "$@"
fi
cd "$here/../../.."
source tests/e2e/shell/drive.sh
source scripts/lib/headless.sh

launcher=""
hole=""
listener=""
stop_all() {
  local p
  for p in "$hole" "$listener" "$launcher" "${QV_XVFB_PID:-}"; do
    [[ -n "$p" ]] || continue
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}
trap 'cleanup; stop_all' EXIT

# Debian's interpreter, which python3-pyatspi installs into.
reader() {
  /usr/bin/python3 tests/e2e/shell/read_window.py "$pid" "$@" || fail "the reader: $*"
}

qv_start_xvfb "$work/xvfb.log" || fail "no virtual display"
export DISPLAY="$QV_XVFB_DISPLAY"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
launcher=$!
for ((i = 0; i < 200; i++)); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "true" && break
  kill -0 "$launcher" 2>/dev/null || fail "the accessibility bus did not start"
  sleep 0.05
done

# A reader's ear for nodes that show, there before the program so that it hears from the start.
/usr/bin/python3 tests/e2e/shell/read_window.py listen "$work/shown" "$work/ear" 2>"$work/ear.log" &
listener=$!
for ((i = 0; i < 200; i++)); do
  [[ -e "$work/ear" ]] && break
  kill -0 "$listener" 2>/dev/null || fail "the listener did not start: $(cat "$work/ear.log")"
  sleep 0.05
done
[[ -e "$work/ear" ]] || fail "the listener does not listen"

# Nothing answers on the service's port yet: the first load fails.
scripts/standin flags --port "$port" >"$work/flags"
mkdir -p "$work/data"
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QV_DEMO_ENGINE_FLAGS="$work/flags" \
  "$program" >"$work/out" 2>&1 &
pid=$!

reader app >/dev/null
echo "ok: the program is on the accessibility bus"

reader find alert "Failed to load page (WebErrorStatus.cannotConnect)" >/dev/null
reader find "push button" Retry >/dev/null
echo "ok: the error overlay reads as an alert with its message and a Retry push button"

# A server that takes the connection and never answers keeps the next load going.
python3 -c '
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(16)
open(sys.argv[2], "w").close()
held = []
while True:
    held.append(s.accept()[0])
' "$port" "$work/listening" &
hole=$!
for ((i = 0; i < 200; i++)); do
  [[ -e "$work/listening" ]] && break
  kill -0 "$hole" 2>/dev/null || fail "the silent server did not start"
  sleep 0.05
done
[[ -e "$work/listening" ]] || fail "the silent server does not listen"
reader press "push button" Retry >/dev/null
reader find "progress bar" "" busy >/dev/null
echo "ok: Retry pressed through AT-SPI brings the busy loading overlay"

# The silent server goes, the stand-in answers: the page's own tree is read under the window's.
kill "$hole"
wait "$hole" 2>/dev/null || true
hole=""
reader find "push button" Retry >/dev/null
# The alert's showing is what reaches AT-SPI of its announcement (Qt 6.4 has no announcement
# event): readers present an alert that shows.
for ((i = 0; i < 300; i++)); do
  grep -q "^alert 'Failed to load page" "$work/shown" 2>/dev/null && break
  sleep 0.1
done
grep -q "^alert 'Failed to load page" "$work/shown" 2>/dev/null ||
  fail "no alert showed on the bus; heard: $(cat "$work/shown" 2>/dev/null)"
echo "ok: the error overlay's alert showing is heard on the bus"
standin_up
reader press "push button" Retry >/dev/null
reader find heading "Quorvane stand-in" >/dev/null
reader find link "Bridge object" >/dev/null
echo "ok: the page's heading and link are read by role and name"
reader press link "Bridge object" >/dev/null
reader find heading "Bridge object" >/dev/null
echo "ok: the link pressed through AT-SPI opens its page"
echo PASS
