/*
 * Keeps the newest frame of each registered texture as a QImage ready to draw. publish checks the
 * frame, then wraps and converts its pixels outside the lock, and takes mutex_ again only to put
 * the image in place, so a slow conversion does not hold up readers. After that it posts a frame
 * request to the loop unless one is already pending. The posted callback holds the shared state
 * weakly, so it does nothing when it runs after the registry is gone.
 */
#include "desktop/texture_registry.h"

#include <QtEndian>
#include <algorithm>
#include <limits>
#include <string>

#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

// Larger than any screen; keeps every size computation far from overflow.
constexpr int kMaxSide = 16384;

QImage::Format qtFormat(PixelFormat format) {
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "ARGB32 is B,G,R,A in memory only here");
  switch (format) {
    case PixelFormat::bgra8888:
      return QImage::Format_ARGB32;
    case PixelFormat::rgba8888:
      return QImage::Format_RGBA8888;
    case PixelFormat::bgrx8888:
      return QImage::Format_RGB32;
    case PixelFormat::rgbx8888:
      return QImage::Format_RGBX8888;
    case PixelFormat::rgb888:
      return QImage::Format_RGB888;
  }
  return QImage::Format_Invalid;
}

bool opaque(PixelFormat format) {
  return format != PixelFormat::bgra8888 && format != PixelFormat::rgba8888;
}

std::string describe(std::int64_t id, const TextureFrame& f) {
  return "texture " + std::to_string(id) + ": frame of " + std::to_string(f.width) + "x" +
         std::to_string(f.height) + " pixels at " + std::to_string(f.stride) + " bytes per row";
}

void validate(std::int64_t id, const TextureFrame& f) {
  const std::string refused = "; frame refused, the last good frame stays";
  if (f.width <= 0 || f.height <= 0 || f.width > kMaxSide || f.height > kMaxSide) {
    throw TypeError(describe(id, f) + " has an impossible size" + refused);
  }
  // In 64 bits, so the product cannot overflow. A 1920 pixel wide rgb888 frame needs 1920 * 3 =
  // 5760 bytes per row.
  const std::int64_t row = std::int64_t{f.width} * bytesPerPixel(f.format);
  if (f.stride < row) {
    throw TypeError(describe(id, f) + ": rows need at least " + std::to_string(row) + " bytes" +
                    refused);
  }
  // The match is exact: the last row must carry its padding too, and spare bytes at the end are
  // refused.
  const std::int64_t needed = std::int64_t{f.stride} * f.height;
  if (static_cast<std::int64_t>(f.pixels.size()) != needed) {
    throw TypeError(describe(id, f) + " needs " + std::to_string(needed) +
                    " bytes, the buffer holds " + std::to_string(f.pixels.size()) + refused);
  }
}

// Wraps the buffer without copying when its rows are 32-bit aligned, as QImage needs; the
// image owns it from here on.
QImage adopt(TextureFrame&& f) {
  if (f.stride % 4 != 0) {
    // Rounds up to the next multiple of 4: five rgb888 pixels with a stride of 15 get rows of 16
    // bytes.
    const int aligned = (f.stride + 3) / 4 * 4;
    std::vector<std::uint8_t> repacked(static_cast<std::size_t>(aligned) * f.height);
    for (int y = 0; y < f.height; ++y) {
      std::copy_n(f.pixels.data() + static_cast<std::size_t>(y) * f.stride, f.stride,
                  repacked.data() + static_cast<std::size_t>(y) * aligned);
    }
    f.pixels = std::move(repacked);
    f.stride = aligned;
  }
  // The vector moves to the heap so that its data outlives this call. QImage runs the cleanup
  // function when the last copy sharing the pixels goes away, whichever thread that is on.
  auto* owned = new std::vector<std::uint8_t>(std::move(f.pixels));
  return QImage(
      owned->data(), f.width, f.height, f.stride, qtFormat(f.format),
      [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
}

}  // namespace

int bytesPerPixel(PixelFormat format) {
  return format == PixelFormat::rgb888 ? 3 : 4;
}

TextureRegistry::TextureRegistry(runtime::EventLoop& loop, std::function<void()> requestFrame)
    : loop_(loop), shared_(std::make_shared<Shared>()) {
  shared_->requestFrame = std::move(requestFrame);
}

TextureRegistry::~TextureRegistry() = default;

// Ids count up from 1 and are not reused, so a late publish to an old id cannot reach a newer
// texture.
std::int64_t TextureRegistry::registerTexture() {
  std::lock_guard lock(mutex_);
  const std::int64_t id = nextId_++;
  frames_.emplace(id, Newest{});
  return id;
}

void TextureRegistry::publish(std::int64_t id, TextureFrame frame) {
  validate(id, frame);
  {
    // Reports an unknown id before the costly conversion. The lock is let go afterwards, so the id
    // has to be looked up again below.
    std::lock_guard lock(mutex_);
    if (frames_.find(id) == frames_.end()) {
      throw StateError("texture " + std::to_string(id) + " is not registered");
    }
  }
  const runtime::TimePoint arrived = frame.arrived;
  const bool isOpaque = opaque(frame.format);
  if (isOpaque && bytesPerPixel(frame.format) == 4) {
    // Qt reads the x byte as alpha and wants it 0xff; producers leave it as anything.
    for (int y = 0; y < frame.height; ++y) {
      std::uint8_t* row = frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride;
      for (int x = 0; x < frame.width; ++x) row[x * 4 + 3] = 0xff;
    }
  }
  QImage image = adopt(std::move(frame));
  // The painter blits these two formats straight into the window.
  const QImage::Format drawable =
      isOpaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  // bgrx8888 is RGB32 already and skips this; bgra8888 still has to be premultiplied.
  if (image.format() != drawable) image = image.convertToFormat(drawable);
  {
    std::lock_guard lock(mutex_);
    auto it = frames_.find(id);
    if (it == frames_.end()) return;  // unregistered meanwhile
    it->second = {std::move(image), arrived};
  }
  // exchange returns the old value, so of several publishers only the one that turns false into
  // true posts.
  if (!shared_->requestPosted.exchange(true)) {
    loop_.postFromAnyThread([weak = std::weak_ptr<Shared>(shared_)] {
      auto shared = weak.lock();
      if (!shared) return;
      // Cleared before the call: a publish that arrives while requestFrame runs then posts a
      // request of its own instead of being missed.
      shared->requestPosted = false;
      if (shared->requestFrame) shared->requestFrame();
    });
  }
}

void TextureRegistry::unregisterTexture(std::int64_t id) {
  // Locals are destroyed in reverse order, so this has to be declared before the lock to outlive
  // it.
  QImage released;
  std::lock_guard lock(mutex_);
  auto it = frames_.find(id);
  if (it == frames_.end()) return;
  released = std::move(it->second.image);  // freed after the lock is let go
  frames_.erase(it);
}

// The returned QImage shares its pixels by reference count, so the copy under the lock is cheap
// and stays valid after a later publish or unregister.
QImage TextureRegistry::newestFrame(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = frames_.find(id);
  return it == frames_.end() ? QImage() : it->second.image;
}

runtime::TimePoint TextureRegistry::newestFrameArrival(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = frames_.find(id);
  return it == frames_.end() ? runtime::TimePoint{} : it->second.arrived;
}

}  // namespace qv::desktop
