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
  const runtime::Duration since = now - lastPresent_;
  if (!drawing_ && since >= kFrameInterval) return runtime::Duration::zero();
  // Whole milliseconds, as window system timers count them, rounded up so it is never early.
  const auto rest = std::chrono::ceil<milliseconds>(kFrameInterval - since);
  return std::max<runtime::Duration>(rest, milliseconds(1));
}

bool FramePacer::beginDraw() {
  if (drawing_) return false;
  pending_ = false;
  drawing_ = true;
  return true;
}

}  // namespace qv::desktop
