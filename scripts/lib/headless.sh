#!/usr/bin/env bash
# Runs a window program on a virtual X display (Xvfb) and saves PNG pictures of its window,
# for a machine without a display. Source it and call qv_run_headless, or run it directly:
#   scripts/lib/headless.sh PROGRAM [ARGS...]
# The program saves what its window shows (see ScreenshotOnSignal) each time it gets SIGUSR1,
# into $QV_SCREENSHOT_DIR. This script sends the first SIGUSR1 a few seconds after the start
# ($QV_SCREENSHOT_AFTER seconds, 3 by default) and another whenever the file "take" appears in
# that folder. It prints where the pictures go and returns the program's exit status.

qv_run_headless() {
  if (($# == 0)); then
    echo "headless: usage: qv_run_headless PROGRAM [ARGS...]" >&2
    return 2
  fi
  if ! command -v Xvfb >/dev/null; then
    echo "headless: Xvfb is missing; run scripts/setup" >&2
    return 1
  fi
  local shots="${QV_SCREENSHOT_DIR:-$PWD/build/screenshots}"
  mkdir -p "$shots"
  shots="$(cd "$shots" && pwd)"
  rm -f "$shots/take"

  # The first display number nobody uses.
  local n=90
  while [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$shots/xvfb.log" 2>&1 &
  local xvfb=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -S "/tmp/.X11-unix/X$n" ]] && break
    if ! kill -0 "$xvfb" 2>/dev/null; then
      echo "headless: Xvfb did not start; see $shots/xvfb.log" >&2
      return 1
    fi
    sleep 0.05
  done

  DISPLAY=":$n" QT_QPA_PLATFORM=xcb QV_SCREENSHOT_DIR="$shots" "$@" &
  local app=$!
  echo "headless: $1 runs on the virtual display :$n (process $app)"
  echo "headless: pictures of its window go to $shots"
  echo "headless: for another one: touch $shots/take   (or kill -USR1 $app)"

  (
    sleep "${QV_SCREENSHOT_AFTER:-3}"
    kill -USR1 "$app" 2>/dev/null
    while kill -0 "$app" 2>/dev/null; do
      if [[ -e "$shots/take" ]]; then
        rm -f "$shots/take"
        kill -USR1 "$app" 2>/dev/null
      fi
      sleep 0.25
    done
  ) &
  local watcher=$!

  local status=0
  trap 'kill -TERM "$app" 2>/dev/null' INT TERM
  wait "$app" || status=$?
  trap - INT TERM
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  return "$status"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -uo pipefail
  qv_run_headless "$@"
  exit $?
fi
