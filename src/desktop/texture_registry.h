#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit/runtime/event_loop.h"

namespace qv::desktop {

// Byte order of one pixel in memory. The x forms are opaque, whatever their x byte holds;
// alpha is straight (not premultiplied). bgrx8888 is drawn without conversion and is the
// cheapest to publish.
enum class PixelFormat { bgra8888, rgba8888, bgrx8888, rgbx8888, rgb888 };

int bytesPerPixel(PixelFormat format);

struct TextureFrame {
  std::vector<std::uint8_t> pixels;  // height rows of stride bytes
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row, at least width * bytesPerPixel
  PixelFormat format = PixelFormat::bgrx8888;
  // When the producer got the frame, on the steady clock; zero when unknown.
  runtime::TimePoint arrived{};
};

// External textures by 64-bit id. Every member is safe from any thread; the frame request
// runs on the UI thread through the loop.
class TextureRegistry {
 public:
  // requestFrame asks the window for a frame; several publishes before it runs make one call.
  TextureRegistry(runtime::EventLoop& loop, std::function<void()> requestFrame);
  ~TextureRegistry();
  TextureRegistry(const TextureRegistry&) = delete;
  TextureRegistry& operator=(const TextureRegistry&) = delete;

  std::int64_t registerTexture();
  // Makes frame the texture's newest and requests a frame. Throws TypeError (and keeps the
  // last good frame) when the frame's size does not match its buffer, StateError when the id
  // is not registered. Conversion for drawing happens here, on the publisher's thread.
  void publish(std::int64_t id, TextureFrame frame);
  // Frees the texture's frame; a frame being drawn stays alive until drawn.
  void unregisterTexture(std::int64_t id);

  // The newest frame, ready to draw; null when none was published.
  QImage newestFrame(std::int64_t id) const;
  // The newest frame's TextureFrame::arrived; zero when none was published.
  runtime::TimePoint newestFrameArrival(std::int64_t id) const;

 private:
  struct Shared {
    std::function<void()> requestFrame;
    std::atomic<bool> requestPosted{false};
  };

  runtime::EventLoop& loop_;
  std::shared_ptr<Shared> shared_;
  mutable std::mutex mutex_;
  std::int64_t nextId_ = 1;
  struct Newest {
    QImage image;
    runtime::TimePoint arrived{};
  };
  std::map<std::int64_t, Newest> frames_;
};

}  // namespace qv::desktop
