#!/usr/bin/env bash
# The whole program's lifetime with the real engine and the stand-in: the page's first
# document, in an empty profile and again after a restart, already has the bridge object and
# the permission denials; a sign-in (a lasting cookie and a stored value) survives closing the
# program and starting it again on the same profile, which only the user can read; and no
# engine process outlives a shell that is killed or crashes.
set -euo pipefail
program="$1"
cd "$(dirname "$0")/../../.."
source tests/e2e/shell/drive.sh

home_block=(100 100 1e88e5)
profile="$work/data/quorvane/engine-profile"

# Waits until no process of the engine's group is left; 10 s at most.
engine_gone() {
  local group="$1" i
  for ((i = 0; i < 100; i++)); do
    [[ -z "$(pgrep -g "$group" || true)" ]] && return 0
    sleep 0.1
  done
  fail "engine processes outlived the shell: $(pgrep -g "$group" -a || true)"
}

standin_up
program_up
drive wait-pixel 40 "${home_block[@]}" >/dev/null
# The page's very first document already has the bridge and the engine's denials.
first_document="bridge=present geolocation=denied notifications=denied camera=denied"
report_is first-document "$first_document"
echo "ok: the first document has the bridge object and the denials"
report_is session "cookie=none storage=none"

# A second start on the same profile brings the first window to the front and ends at once,
# with no engine of its own: two shells never share one profile.
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
  QV_DEMO_ENGINE_FLAGS="$work/flags" timeout 30 "$program" >"$work/second" 2>&1 \
  || fail "the second start failed: $(cat "$work/second")"
grep -q "the open window was brought to the front" "$work/second" \
  || fail "the second start said: $(cat "$work/second")"
grep -q "another start brought the window to the front" "$work/out" \
  || fail "the first window was not asked to the front"
engines="$(pgrep -fc -- "--remote-debugging-pipe --user-data-dir=$profile" || true)"
[[ "$engines" == 1 ]] || fail "$engines engines on the profile"
echo "ok: a second start brings the first window to the front and ends, with one engine"

signed_in="$(report session-set)"
group="$(engine_pids)"
[[ -n "$group" ]] || fail "no engine process found"
drive resize 700 520 >/dev/null
program_down  # SIGTERM, as a logout sends: the program closes in order
engine_gone "$group"
echo "ok: closing the program ends its engine"

unreadable="$(find "$profile" ! -type l -perm /077 | head -n 5)"
[[ -d "$profile" && -z "$unreadable" ]] || fail "others may read the profile: ${unreadable:-no profile}"
[[ "$(stat -c %a "$work/data/quorvane")" == 700 ]] || fail "others may read the data folder"
echo "ok: the data folder, the profile and everything in it are the user's alone"

# A data folder others may write is refused with a message, before any engine starts.
chmod 0777 "$work/data/quorvane"
program_up
drive wait-text 40 Retry >/dev/null
shown="$(drive texts)"
[[ "${shown// | / }" == *"may be written by other users"* ]] || fail "the overlay says: $shown"
[[ -z "$(engine_pids)" ]] || fail "an engine started in a folder others may write"
program_down
chmod 0700 "$work/data/quorvane"
echo "ok: a data folder others may write is refused"

reset_reports
program_up
drive wait-pixel 40 "${home_block[@]}" >/dev/null
report_is session "cookie=$signed_in storage=$signed_in"
echo "ok: the cookie and the stored value survive a restart"
geometry="$(drive geometry)"
[[ "$geometry" == *" 700 520 normal" ]] || fail "the window opened at $geometry, not 700x520"
echo "ok: the window opens with the size it had when the program ended"
report_is first-document "$first_document"

# Another engine holds the profile: the overlay's Retry is shown with the cause, and Retry once
# the profile is free brings the page.
program_down
holder_flags=(--headless --remote-debugging-pipe "--user-data-dir=$profile" --no-startup-window)
[[ "$(id -u)" == 0 ]] && holder_flags+=(--no-sandbox)
mkfifo "$work/holder-pipe"  # opened both ways: its commands never end
/usr/lib/chromium/chromium "${holder_flags[@]}" 3<>"$work/holder-pipe" 4>/dev/null >/dev/null 2>&1 &
holder=$!
for ((i = 0; i < 200; i++)); do [[ -L "$profile/SingletonLock" ]] && break; sleep 0.1; done
[[ -L "$profile/SingletonLock" ]] || fail "the other engine never took the profile"
program_up
drive wait-text 40 Retry >/dev/null
shown="$(drive texts)"
[[ "${shown// | / }" == *"its profile is in use by another program"* ]] \
  || fail "the overlay says: $shown"
kill "$holder"
wait "$holder" 2>/dev/null || true
for ((i = 0; i < 100; i++)); do [[ -L "$profile/SingletonLock" ]] || break; sleep 0.1; done
drive click-text Retry >/dev/null
drive wait-pixel 40 "${home_block[@]}" >/dev/null
echo "ok: a profile held by another engine is told on the overlay, and Retry brings the page once it is free"

for signal in KILL SEGV; do
  [[ -n "$pid" ]] || program_up
  drive wait-pixel 40 "${home_block[@]}" >/dev/null
  group="$(engine_pids)"
  [[ -n "$group" ]] || fail "no engine process found"
  program_down "$signal"  # a signal it does not handle, as a crash would be
  engine_gone "$group"
  echo "ok: no engine process outlives a shell ended by SIG$signal"
done
echo PASS
