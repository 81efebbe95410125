/*
 * Takes screencast frames out of the engine's messages and hands each picture, still base64 inside
 * its message, to the consumer of its page session. take() scans the text, acknowledges, checks
 * the frame, then finds the route and calls the consumer under the mutex that route(), unroute()
 * and seen() also lock, so a consumer must not call those. False leaves the message to the caller;
 * true means it was used up, even when the frame was dropped.
 */
#include "browser_plugin/chromium/screencast_frames.h"

#include <cmath>

#include "browser_plugin/chromium/screencast_frame.h"

namespace qv::browser_plugin {
namespace {

// Larger than any screen, in layout pixels.
constexpr double kMaxPageSide = 16384;

bool plausibleSide(double side) {
  return std::isfinite(side) && side >= 1 && side <= kMaxPageSide;
}

std::string ackMessage(std::int64_t id, const ScreencastFrameMessage& frame) {
  // The session id goes back exactly as the engine wrote it between its quotes.
  std::string text = "{\"id\":" + std::to_string(id) +
                     ",\"method\":\"Page.screencastFrameAck\",\"params\":{\"sessionId\":" +
                     std::to_string(*frame.ackSession) + "}";
  if (!frame.targetSession.empty()) text += ",\"sessionId\":\"" + frame.targetSession + "\"";
  text += "}";
  return text;
}

}  // namespace

void ScreencastFrames::route(const std::string& sessionId, Consumer consumer) {
  std::lock_guard lock(mutex_);
  routes_[sessionId] = Route{std::move(consumer), {}};
}

void ScreencastFrames::unroute(const std::string& sessionId) {
  // Declared before the lock, so it is destroyed after the lock is released.
  Consumer released;  // let go outside the lock
  std::lock_guard lock(mutex_);
  auto it = routes_.find(sessionId);
  if (it == routes_.end()) return;
  released = std::move(it->second.consumer);
  routes_.erase(it);
}

ScreencastFrames::Seen ScreencastFrames::seen(const std::string& sessionId) const {
  std::lock_guard lock(mutex_);
  auto it = routes_.find(sessionId);
  return it == routes_.end() ? Seen{} : it->second.seen;
}

bool ScreencastFrames::take(std::string& text, runtime::TimePoint arrived,
                            const DevToolsTransport::Reply& reply) {
  auto frame = scanScreencastFrame(text);
  if (!frame) return false;
  host::FrameTimes times;
  times.arrived = arrived;
  times.recognised = runtime::Clock::now();
  // Checked first because ackMessage() dereferences ackSession.
  if (!frame->ackSession) {
    logDroppedFrame("names no screencast session to acknowledge");
    return true;
  }
  std::int64_t id = nextAckId_++;
  // The last id of the range is still used; the one after it starts again at the first.
  if (id >= kLastTakerCommandId) nextAckId_ = kFirstTakerCommandId;
  reply(ackMessage(id, *frame));
  times.acknowledged = runtime::Clock::now();

  if (!frame->dataOffset) {
    logDroppedFrame("has no picture as plain text");
    return true;
  }
  if (frame->dataSize > kMaxFrameBytes) {
    logDroppedFrame("is larger than " + std::to_string(kMaxFrameBytes) + " bytes");
    return true;
  }
  if (!plausibleSide(frame->deviceWidth) || !plausibleSide(frame->deviceHeight)) {
    logDroppedFrame("gives no page size");
    return true;
  }
  // Read once, so a setScale() in between cannot give the two sides different scales. At 1.5 a
  // 1280 by 720 page gives 1920 by 1080.
  const double scale = scale_;
  EncodedFrame encoded;
  encoded.dataOffset = *frame->dataOffset;
  encoded.dataSize = frame->dataSize;
  encoded.width = static_cast<int>(std::lround(frame->deviceWidth * scale));
  encoded.height = static_cast<int>(std::lround(frame->deviceHeight * scale));
  encoded.times = times;

  std::lock_guard lock(mutex_);
  auto route = routes_.find(frame->targetSession);
  if (route == routes_.end()) return true;  // a page we left, or the browser's own
  route->second.seen = {route->second.seen.count + 1, frame->deviceWidth, frame->deviceHeight};
  // Moved only once a route is found. dataOffset counts from the start of the text, so it still
  // holds in the moved string.
  encoded.message = std::move(text);
  route->second.consumer(std::move(encoded));
  return true;
}

}  // namespace qv::browser_plugin
