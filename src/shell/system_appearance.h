#pragma once

namespace qv::shell {

// What every system's process entry asks of the window at start: edge to edge, with
// transparent bars. Sent and not awaited; a desktop has no system bars, so the outcome
// changes nothing.
void requestSystemAppearance();

}  // namespace qv::shell
