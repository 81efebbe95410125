#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "desktop/common/texture_frame.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::desktop {

// The newest frame of each external texture, by 64-bit id. Every member is safe from any
// thread; the frame request runs on the UI thread through the loop.
class TextureStore {
 public:
  // requestFrame asks the window for a frame; several publishes before it runs make one call.
  TextureStore(runtime::EventLoop& loop, std::function<void()> requestFrame);
  ~TextureStore();
  TextureStore(const TextureStore&) = delete;
  TextureStore& operator=(const TextureStore&) = delete;

  std::int64_t registerTexture();
  // Makes frame the texture's newest and requests a frame. Throws TypeError (and keeps the
  // last good frame) when the frame's size does not match its buffer, StateError when the id
  // is not registered. Conversion for drawing happens here, on the publisher's thread.
  void publish(std::int64_t id, host::Frame frame);
  // Frees the texture's frame; a frame being drawn stays alive until drawn.
  void unregisterTexture(std::int64_t id);

  // Storage of `bytes` bytes for a frame to publish, contents unspecified: the pixels of a
  // frame that is no longer drawn when one is spare, else new. Any thread.
  std::vector<std::uint8_t> buffer(std::size_t bytes);

  // The newest frame; null when none was published.
  std::shared_ptr<const BgraFrame> newestFrame(std::int64_t id) const;
  // The newest frame's Frame::times.arrived; zero when none was published.
  runtime::TimePoint newestFrameArrival(std::int64_t id) const;

 private:
  struct Shared {
    std::function<void()> requestFrame;
    std::atomic<bool> requestPosted{false};
  };

  // Pixels of frames no longer drawn, for the next frames: a 1080p frame in new memory costs
  // its zero fill and a page fault each 4 KiB. With them and the decoder's frames drawn as
  // they are, a 1080p frame's arrival to published went from 6.7 ms to 3.8 ms
  // (bench/browser_plugin/chromium/measure_frames).
  // One is enough: the decoder takes it for the next frame, and the frame it replaces comes
  // back; each more would be a whole frame of memory held for nothing.
  class Spares {
   public:
    // Keeps these pixels in place of the spare before.
    void give(std::vector<std::uint8_t> pixels);
    // The spare when it holds `bytes`, resized; else new storage.
    std::vector<std::uint8_t> take(std::size_t bytes);
    void clear();

   private:
    std::mutex mutex_;
    std::vector<std::uint8_t> kept_;
  };

  runtime::EventLoop& loop_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Spares> spares_ = std::make_shared<Spares>();
  mutable std::mutex mutex_;
  std::int64_t nextId_ = 1;
  std::atomic<std::uint64_t> nextSerial_{1};
  std::map<std::int64_t, std::shared_ptr<const BgraFrame>> frames_;
};

}  // namespace qv::desktop
