#include "desktop/common/frame_pacer.h"

#include <algorithm>

namespace qv::desktop {

bool FramePacer::request() {
  if (pending_) return false;
  pending_ = true;
  return true;
}

runtime::Duration FramePacer::wait(runtime::TimePoint now) const {
  using std::chrono::milliseconds;
  const runtime::TimePoint earliest = due_ - kFrameInterval;
  if (!drawing_ && now >= earliest) return runtime::Duration::zero();
  // Whole milliseconds, as window system timers count them, rounded up so it is never early.
  const auto rest = std::chrono::ceil<milliseconds>(earliest - now);
  return std::max<runtime::Duration>(rest, milliseconds(1));
}

void FramePacer::presented(runtime::TimePoint at) {
  // A frame behind the schedule starts it again from now; one ahead of it keeps its place.
  due_ = std::max(due_, at) + kFrameInterval;
}

bool FramePacer::beginDraw() {
  if (drawing_) return false;
  pending_ = false;
  drawing_ = true;
  return true;
}

}  // namespace qv::desktop
