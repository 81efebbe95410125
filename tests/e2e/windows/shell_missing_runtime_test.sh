#!/usr/bin/env bash
# The Windows program under Wine, which has no WebView2 runtime, on the run's virtual display:
# its first frame comes, then the overlay that asks for the runtime with the Retry button in
# the theme's primary colour; a click on Retry asks for the runtime again (the loading overlay,
# then the same message once more).
set -euo pipefail
exe="$1"
picture="${2:-}"  # where to keep the screen's picture, if anywhere
source "$(cd "$(dirname "$0")" && pwd)/program_screen.sh"
message='Microsoft Edge WebView2 Runtime is required. Install it, then tap Retry.'
shown="^shown-texts: ${message//./\\.} \| Retry"

qv_start_program "$exe"
wait_for_line '^first-frame-realtime-ns: [0-9]+' 90
wait_for_line "$shown" 60
qv_check_retry_button "$picture"

asked=$(grep -cE "$shown" "$work/out")
xdotool mousemove --sync "$retry_x" "$retry_y" click 1
deadline=$((SECONDS + 30))
while (($(grep -cE "$shown" "$work/out") <= asked)); do
  if ((SECONDS >= deadline)); then
    echo "FAIL: Retry did not ask for the runtime again"
    cat "$work/out"
    exit 1
  fi
  sleep 0.1
done
echo "PASS: Retry asked for the runtime again"
