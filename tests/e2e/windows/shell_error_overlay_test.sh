#!/usr/bin/env bash
# The Windows program under Wine on the run's virtual display: its first frame comes, then the
# start-up error overlay (no browser plugin serves the channels in this build) with its
# message and the Retry button in the theme's primary colour.
set -euo pipefail
exe="$1"
picture="${2:-}"  # where to keep the screen's picture, if anywhere
source "$(cd "$(dirname "$0")" && pwd)/program_screen.sh"

qv_start_program "$exe"
wait_for_line '^first-frame-realtime-ns: [0-9]+' 90
wait_for_line '^shown-texts: .*Unable to start WebView: .*Retry' 60
grep -E '^shown-texts: .*Unable to start WebView' "$work/out" | tail -n 1
qv_check_retry_button "$picture"
