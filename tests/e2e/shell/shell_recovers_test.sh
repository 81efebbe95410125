#!/usr/bin/env bash
# The whole program with the real engine and the stand-in, through the faults a user meets:
# the service stops answering, the page's renderer crashes, the engine itself dies. Each ends
# on the error overlay, and Retry brings the page back.
set -euo pipefail
program="$1"
cd "$(dirname "$0")/../../.."
source tests/e2e/shell/drive.sh

home_block=(100 100 1e88e5)
link_bridge=(108 308)

standin_up
program_up
drive wait-pixel 40 "${home_block[@]}" >/dev/null

# The service stops: following a link fails, and Retry works once it answers again.
standin_down
drive click "${link_bridge[@]}" >/dev/null
drive wait-text 30 "Failed to load page (WebErrorStatus.cannotConnect)" >/dev/null
standin_up
drive click-text Retry >/dev/null
drive wait-pixel 30 "${home_block[@]}" >/dev/null
echo "ok: a stopped stand-in gives the error overlay and Retry brings the page back"

# The renderer crashes.
renderers="$(renderer_pids)"
[[ -n "$renderers" ]] || fail "no renderer process of the engine found"
kill -KILL $renderers 2>/dev/null || true
drive wait-text 30 Retry >/dev/null
echo "overlay after the crash: $(drive texts)"
drive click-text Retry >/dev/null
drive wait-pixel 30 "${home_block[@]}" >/dev/null
echo "ok: a renderer crash gives the overlay and Retry restores the page"

# The engine dies.
engine="$(engine_pids)"
[[ -n "$engine" ]] || fail "no engine process found"
kill -KILL $engine || fail "could not kill the engine"
drive wait-text 30 Retry >/dev/null
echo "overlay after the engine died: $(drive texts)"
drive click-text Retry >/dev/null
drive wait-pixel 40 "${home_block[@]}" >/dev/null
restarted="$(engine_pids)"
[[ -n "$restarted" && "$restarted" != "$engine" ]] || fail "the engine was not started again"
echo "ok: a killed engine is started again and the page comes back"
echo PASS
