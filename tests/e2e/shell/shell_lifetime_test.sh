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
signed_in="$(report session-set)"
group="$(engine_pids)"
[[ -n "$group" ]] || fail "no engine process found"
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
grep -q "may be written by other users" "$work/out" || fail "the refusal was not said"
[[ -z "$(engine_pids)" ]] || fail "an engine started in a folder others may write"
program_down
chmod 0700 "$work/data/quorvane"
echo "ok: a data folder others may write is refused"

reset_reports
program_up
drive wait-pixel 40 "${home_block[@]}" >/dev/null
report_is session "cookie=$signed_in storage=$signed_in"
echo "ok: the cookie and the stored value survive a restart"
report_is first-document "$first_document"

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
