#!/usr/bin/env bash
# Runs a window program on a virtual X display (Xvfb) so that a person on a machine without a
# display can see what it shows. Source it and call qv_run_headless, or run it directly:
#   scripts/lib/headless.sh PROGRAM [ARGS...]
# The program itself (a demo or test flavour; a release build has no such hook) saves PNG
# pictures of its window into $QV_SCREENSHOT_DIR (the desktop's WindowScreenshots): one $QV_SCREENSHOT_AFTER seconds after its start (3 by default), then
# one whenever the file "take" appears in that folder or the process gets SIGUSR1; it prints
# each file's path. This script prints where they go and returns the program's exit status.

# Starts Xvfb on the first display number nobody uses, logging to $1; sets QV_XVFB_DISPLAY
# (":N") and QV_XVFB_PID. Another run may take a number at the same moment, so a server that
# does not come up is tried again on the next number.
qv_start_xvfb() {
  local log="$1" n=90 xvfb="" tries i
  if ! command -v Xvfb >/dev/null; then
    echo "headless: Xvfb is missing; run scripts/setup" >&2
    return 1
  fi
  for ((tries = 0; tries < 10; tries++)); do
    while [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp </dev/null >"$log" 2>&1 &
    xvfb=$!
    for ((i = 0; i < 200; i++)); do
      if [[ -S "/tmp/.X11-unix/X$n" ]]; then
        QV_XVFB_DISPLAY=":$n"
        QV_XVFB_PID=$xvfb
        return 0
      fi
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.05
    done
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    n=$((n + 1))
  done
  echo "headless: Xvfb did not start; see $log" >&2
  return 1
}

qv_run_headless() {
  if (($# == 0)); then
    echo "headless: usage: qv_run_headless PROGRAM [ARGS...]" >&2
    return 2
  fi
  local shots="${QV_SCREENSHOT_DIR:-$PWD/build/screenshots}"
  mkdir -p "$shots"
  shots="$(cd "$shots" && pwd)"
  rm -f "$shots/take"

  qv_start_xvfb "$shots/xvfb.log" || return 1
  local n="$QV_XVFB_DISPLAY" xvfb="$QV_XVFB_PID"

  DISPLAY="$n" QT_QPA_PLATFORM=xcb QV_SCREENSHOT_DIR="$shots" \
    QV_SCREENSHOT_AFTER="${QV_SCREENSHOT_AFTER:-3}" "$@" &
  local app=$!
  echo "headless: $1 runs on the virtual display $n (process $app)"
  echo "headless: pictures of its window go to $shots"
  echo "headless: for another one: touch $shots/take   (or kill -USR1 $app)"

  local status=0
  trap 'kill -TERM "$app" 2>/dev/null' INT TERM
  wait "$app" || status=$?
  trap - INT TERM
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  return "$status"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -uo pipefail
  qv_run_headless "$@"
  exit $?
fi
