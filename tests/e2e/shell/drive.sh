# Helpers for scripts that run the whole program against the stand-in and drive its window.
# Source it from the repository's top folder, after setting `program`. It makes a work folder,
# picks a port, and cleans up on exit.
#   standin_up / standin_down      start / stop the stand-in on the port
#   program_up                     start the program with a driver pipe and a fresh profile
#                                  (its start time in $started_ns, wall-clock nanoseconds)
#   program_down [SIGNAL]          end it, with SIGTERM unless told (the profile stays for the
#                                  next program_up)
#   drive COMMAND...               send one driver command, wait for its answer (60 s at most),
#                                  print its detail; fails the script when the command failed
#   report KIND [SECONDS]          wait for the page's report of KIND to the stand-in; print it
#   report_is KIND VALUE [SECONDS] wait until the page's latest report of KIND is VALUE
#   reset_reports                  forget the reports so far
#   engine_pids / renderer_pids    the engine's browser process / its renderer processes
#   fail MESSAGE                   print the program's last output and exit 1

port=$((20000 + RANDOM % 20000))
work="$(mktemp -d)"
pid=""

cleanup() {
  if [[ -n "${QV_KEEP_WORK:-}" ]]; then cp "$work/out" "$QV_KEEP_WORK" 2>/dev/null || true; fi
  if [[ -n "$pid" ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  exec 7>&- 2>/dev/null || true
  scripts/standin stop --port "$port" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [[ -f "$work/out" ]] && tail -n 30 "$work/out" >&2
  exit 1
}

standin_up() { scripts/standin start --port "$port" >/dev/null || fail "the stand-in did not start"; }
standin_down() { scripts/standin stop --port "$port" >/dev/null; }

program_up() {
  scripts/standin flags --port "$port" >"$work/flags"
  mkdir -p "$work/shots" "$work/data"
  rm -f "$work/drive" "$work/sent"
  mkfifo "$work/drive"
  # A profile of its own, so the test never touches the user's.
  started_ns="$(date +%s%N)"
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
    QV_SCREENSHOT_DIR="$work/shots" QV_SCREENSHOT_AFTER=3600 QV_DEMO_ENGINE_FLAGS="$work/flags" \
    QV_DRIVE_FIFO="$work/drive" "$program" >"$work/out" 2>&1 &
  pid=$!
  # Read-write, so opening does not wait for the program and writes never see a closed pipe.
  exec 7<>"$work/drive"
}

program_down() {
  [[ -n "$pid" ]] || return 0
  kill "-${1:-TERM}" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  exec 7>&-
  rm -f "$work/drive" "$work/sent"
}

drive() {
  # Counted in a file: a command substitution runs drive in a subshell.
  sent=$(($(cat "$work/sent" 2>/dev/null || echo 0) + 1))
  echo "$sent" >"$work/sent"
  echo "$*" >&7
  local i line
  for ((i = 0; i < 600; i++)); do
    line="$(grep -m1 "^driver: #$sent " "$work/out" || true)"
    if [[ -n "$line" ]]; then
      line="${line#driver: #$sent }"
      [[ "$line" == ok* ]] || fail "'$*': $line"
      line="${line#ok}"
      echo "${line# }"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended during '$*'"
    sleep 0.1
  done
  fail "no answer to '$*'"
}

reports() {
  node tools/standin/probe.js "$port" .cache/standin/cert.pem "$(cat .cache/standin/home-host.txt)"
}

latest_report() {
  reports 2>/dev/null | node -e "
    const s = JSON.parse(require('fs').readFileSync(0, 'utf8'));
    const v = (s.reports || {})[process.argv[1]];
    if (v === undefined) process.exit(1);
    process.stdout.write(v);" "$1"
}

report() {
  local kind="$1" seconds="${2:-20}" i value
  for ((i = 0; i < seconds * 4; i++)); do
    value="$(latest_report "$kind")" && { echo "$value"; return 0; }
    sleep 0.25
  done
  fail "no '$kind' report from the page in ${seconds} s"
}

report_is() {
  local kind="$1" wanted="$2" seconds="${3:-20}" i value=""
  for ((i = 0; i < seconds * 4; i++)); do
    value="$(latest_report "$kind")" && [[ "$value" == "$wanted" ]] && return 0
    sleep 0.25
  done
  fail "the page's '$kind' report is '${value}', not '$wanted', after ${seconds} s"
}

reset_reports() {
  curl -sS -X POST --cacert .cache/standin/cert.pem \
    --resolve "$(cat .cache/standin/home-host.txt):$port:127.0.0.1" \
    "https://$(cat .cache/standin/home-host.txt):$port/status" >/dev/null
}

# The engine runs in a process group of its own, led by its browser process.
engine_pids() { pgrep -P "$pid" -f -- '--remote-debugging-pipe' || true; }
renderer_pids() {
  local engine
  for engine in $(engine_pids); do
    pgrep -g "$(ps -o pgid= -p "$engine" | tr -d ' ')" -f -- '--type=renderer' || true
  done
}
