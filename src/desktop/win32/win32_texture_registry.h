#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/common/texture_store.h"
#include "desktop/win32/direct2d/texture_frames.h"

namespace qv::desktop {

// External textures of the Win32 window. publish and the registration are safe from any
// thread; newestFrame and paintEnded belong to the UI thread.
class Win32TextureRegistry final : public direct2d::TextureFrames {
 public:
  // requestFrame asks the window for a frame; several publishes before it runs make one call.
  Win32TextureRegistry(runtime::EventLoop& loop, std::function<void()> requestFrame)
      : store_(loop, std::move(requestFrame)) {}

  std::int64_t registerTexture() { return store_.registerTexture(); }
  // See TextureStore::publish.
  void publish(std::int64_t id, host::Frame frame) { store_.publish(id, std::move(frame)); }
  void unregisterTexture(std::int64_t id) { store_.unregisterTexture(id); }
  runtime::TimePoint newestFrameArrival(std::int64_t id) const {
    return store_.newestFrameArrival(id);
  }

  // The newest frame, its pixels kept until paintEnded() even when a newer one replaces it
  // or the texture goes; none before the first frame or for an unknown id.
  std::optional<direct2d::BgraFrame> newestFrame(std::int64_t id) const override;
  void paintEnded() { drawing_.clear(); }

 private:
  TextureStore store_;
  mutable std::vector<std::shared_ptr<const BgraFrame>> drawing_;
};

}  // namespace qv::desktop
