#!/usr/bin/env bash
# Whole-program figures of the window on Qt's offscreen platform, with the demo program:
# process start to the first presented frame (median of N runs) and the resident memory of
# the idle program. Usage: bench/desktop/window_figures.sh [DEMO] [RUNS]
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
demo="${1:-$top/build/release/src/app/linux/desktop_demo}"
runs="${2:-20}"
export QT_QPA_PLATFORM=offscreen

times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  line="$("$demo" --print-first-frame 2>/dev/null)"
  shown="${line#first-frame-realtime-ns: }"
  times+=($(((shown - start) / 1000)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
echo "start to first frame: median $((median / 1000)).$(printf '%03d' $((median % 1000))) ms" \
  "over $runs runs (min $((sorted[0] / 1000)) ms, max $((sorted[runs - 1] / 1000)) ms)"

"$demo" --quit-after 4 >/dev/null 2>&1 &
pid=$!
sleep 3
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
wait "$pid"
echo "resident memory after 3 s: $((rss / 1024)) MB ($rss kB)"
