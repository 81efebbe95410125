#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "browser_plugin/chromium/devtools_transport.h"
#include "browser_plugin/chromium/frame_decoder.h"

namespace qv::browser_plugin {

// The screencast's frames of one engine, taken off its connection on the thread that reads
// it. Each is acknowledged there at once, before anything parses or decodes it: the engine
// draws the next only after the acknowledgement, so every millisecond before it is lost
// throughput. Then the frame goes to whatever the page session that drew it is routed to; a
// frame of a session with no route, or one that is malformed, is acknowledged and dropped.
class ScreencastFrames {
 public:
  // Called on the reading thread with each good frame of its session.
  using Consumer = std::function<void(EncodedFrame frame)>;

  // The picture of a frame may be at most this much base64 (a 3840x2160 frame at the
  // screencast's quality is ~2 MiB).
  static constexpr std::size_t kMaxFrameBytes = 32u << 20;

  // scale: the engine's device scale factor, which relates a page's size to its pictures'.
  explicit ScreencastFrames(double scale) : scale_(scale) {}

  // UI thread. A session's frames go to `consumer` from now on; after unroute() returns none
  // reaches it.
  void route(const std::string& sessionId, Consumer consumer);
  void unroute(const std::string& sessionId);
  // The scale the engine draws at from now on; frames drawn at another are dropped.
  void setScale(double scale) { scale_ = scale; }

  // The good frames of a session so far and the page's size in layout pixels in the latest.
  struct Seen {
    std::uint64_t count = 0;
    double width = 0;
    double height = 0;
  };
  Seen seen(const std::string& sessionId) const;

  // The connection's DevToolsTransport::Receiver::take.
  bool take(std::string& text, runtime::TimePoint arrived, const DevToolsTransport::Reply& reply);

 private:
  struct Route {
    Consumer consumer;
    Seen seen;
  };

  std::atomic<double> scale_;
  std::atomic<std::int64_t> nextAckId_{kFirstTakerCommandId};
  mutable std::mutex mutex_;  // held while a frame is handed to its consumer
  std::map<std::string, Route, std::less<>> routes_;
};

}  // namespace qv::browser_plugin
