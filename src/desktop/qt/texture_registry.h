#pragma once

#include <QImage>
#include <cstdint>
#include <functional>

#include "desktop/common/texture_frame.h"
#include "desktop/common/texture_store.h"
#include "host/frames.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::desktop {

// External textures by 64-bit id, handed to QPainter as images. Every member is safe from
// any thread; the frame request runs on the UI thread through the loop.
class TextureRegistry final : public host::FrameSink {
 public:
  // requestFrame asks the window for a frame; several publishes before it runs make one call.
  TextureRegistry(runtime::EventLoop& loop, std::function<void()> requestFrame)
      : store_(loop, std::move(requestFrame)) {}

  std::int64_t registerTexture() override { return store_.registerTexture(); }
  // See TextureStore::publish.
  void publish(std::int64_t id, host::Frame frame) override {
    store_.publish(id, std::move(frame));
  }
  void unregisterTexture(std::int64_t id) override { store_.unregisterTexture(id); }
  // See TextureStore::buffer.
  std::vector<std::uint8_t> buffer(std::size_t bytes) override { return store_.buffer(bytes); }

  // The newest frame, ready to draw without conversion; null when none was published.
  QImage newestFrame(std::int64_t id) const;
  runtime::TimePoint newestFrameArrival(std::int64_t id) const {
    return store_.newestFrameArrival(id);
  }

 private:
  TextureStore store_;
};

}  // namespace qv::desktop
