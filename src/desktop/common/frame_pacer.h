#pragma once

#include <chrono>

#include "toolkit/runtime/event_loop.h"

namespace qv::desktop {

// The shortest time between two frames: a 60 Hz display shows no more.
inline constexpr runtime::Duration kFrameInterval = std::chrono::microseconds(16'667);

// When a requested frame draws: at the next turn of the loop unless the frames so far are
// ahead of a 60 Hz schedule, then when the schedule catches up. A frame may come up to one
// interval early, never more, so over any stretch nothing draws faster than a display shows,
// while a page frame that comes a little early after a late one (the engine's frames come at
// ~60 Hz with some milliseconds of jitter) shows at once instead of waiting out a whole interval
// from the last: that wait was most of a page frame's way to the screen at 800x600
// (bench/browser_plugin/chromium/measure_frames). Presenting may run the loop while the window
// system takes the picture: a frame never draws inside another. UI thread only.
class FramePacer {
 public:
  // A frame was asked for; true when it was not pending yet (the host arms its draw timer
  // for the next turn then). Repeated requests before the frame are one.
  bool request();
  bool pending() const { return pending_; }

  // How much longer a pending frame must wait at now; zero: draw now. While a frame is
  // drawing, at least a millisecond, so that a timer looks again after the draw.
  runtime::Duration wait(runtime::TimePoint now) const;

  // Starts drawing and takes the pending request; false when a frame is drawing already.
  bool beginDraw();
  void endDraw() { drawing_ = false; }
  bool drawing() const { return drawing_; }
  void presented(runtime::TimePoint at);

 private:
  bool pending_ = false;
  bool drawing_ = false;
  // When the next frame is due on the schedule; it may draw one interval before.
  runtime::TimePoint due_{};
};

}  // namespace qv::desktop
