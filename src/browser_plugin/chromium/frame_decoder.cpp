/*
 * Decodes screencast frames on one worker thread and hands the pixels to the sink. submit() leaves
 * a frame in waiting_, where run() picks it up, decodes it and publishes it. Two locks share the
 * work: mutex_ guards the maps and the stop flag for short moments, while publishing_ is held
 * through decoding and publishing so that forget() can wait for it. The epoch of a texture tells
 * run() that a frame it already took has been forgotten.
 */
#include "browser_plugin/chromium/frame_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>

#include "browser_plugin/chromium/base64.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {
namespace {

// Bounds the buffer: 16384 x 16384 pixels of 4 bytes are 1 GiB, and the stride of 65536 fits an
// int.
constexpr int kMaxSide = 16384;

class Decompressor {
 public:
  Decompressor() : handle_(tjInitDecompress()) {}
  ~Decompressor() {
    if (handle_) tjDestroy(handle_);
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  tjhandle get() const { return handle_; }

 private:
  tjhandle handle_;
};

}  // namespace

void logDroppedFrame(const std::string& why) {
  runtime::log("dropped a frame that ", why);
}

std::optional<host::Frame> decodeFrame(const EncodedFrame& encoded, std::vector<std::uint8_t>& jpeg,
                                       std::vector<std::uint8_t> pixels) {
  auto dropped = [](const std::string& why) {
    logDroppedFrame(why);
    return std::nullopt;
  };
  if (!decodeBase64Into(encoded.base64(), jpeg)) return dropped("is not base64");
  // One decompressor per thread, kept between frames, so calls on different threads do not share a
  // handle.
  thread_local Decompressor decompressor;
  tjhandle handle = decompressor.get();
  if (!handle) return dropped("found no JPEG decoder");
  if (jpeg.empty() || jpeg.size() > 0x7fffffffu) return dropped("is not a JPEG");
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* bytes = const_cast<unsigned char*>(jpeg.data());
  auto length = static_cast<unsigned long>(jpeg.size());
  if (tjDecompressHeader3(handle, bytes, length, &width, &height, &subsampling, &colorspace) != 0 ||
      width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    return dropped(std::string("is not a JPEG: ") + tjGetErrorStr2(handle));
  }
  // The stated size is the page's in layout pixels times the scale, rounded either way.
  if (std::abs(width - encoded.width) > 1 || std::abs(height - encoded.height) > 1) {
    // One pixel of difference is let through: for a stated width of 800, 801 passes and 802 is
    // dropped.
    return dropped("measures " + std::to_string(width) + "x" + std::to_string(height) +
                   " where the page measures " + std::to_string(encoded.width) + "x" +
                   std::to_string(encoded.height));
  }
  host::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  // The decoder writes 0xff into every x byte: the window draws the pixels as they are.
  frame.format = host::PixelFormat::bgraOpaque8888;
  frame.times = encoded.times;
  frame.pixels = std::move(pixels);
  // The caller's storage is reused where it is large enough; the size follows the JPEG's header,
  // not the stated size.
  frame.pixels.resize(static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(height));
  if (tjDecompress2(handle, bytes, length, frame.pixels.data(), width, frame.stride, height,
                    TJPF_BGRX, TJFLAG_FASTDCT) != 0) {
    // A warning still leaves a usable image; an error does not.
    if (tjGetErrorCode(handle) != TJERR_WARNING) {
      return dropped(std::string("does not decode: ") + tjGetErrorStr2(handle));
    }
  }
  frame.times.decoded = runtime::Clock::now();
  return frame;
}

// thread_ is declared last, so the locks and maps that run() uses exist before the thread starts.
FrameDecoder::FrameDecoder(host::FrameSink& sink) : sink_(sink), thread_([this] { run(); }) {}

FrameDecoder::~FrameDecoder() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker cannot miss it between testing the condition and going
    // to sleep. Frames still waiting are not decoded.
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void FrameDecoder::submit(std::int64_t textureId, EncodedFrame frame) {
  {
    std::lock_guard lock(mutex_);
    waiting_[textureId] = std::move(frame);
  }
  wake_.notify_one();
}

void FrameDecoder::forget(std::int64_t textureId) {
  {
    std::lock_guard lock(mutex_);
    waiting_.erase(textureId);
    // Erasing covers a frame that still waits; the new epoch covers one the worker has already
    // taken.
    ++epochs_[textureId];
  }
  // Waits for a frame of this texture that is being decoded right now.
  std::lock_guard publishing(publishing_);
}

void FrameDecoder::run() {
  std::vector<std::uint8_t> jpeg;
  for (;;) {
    std::int64_t textureId = 0;
    EncodedFrame encoded;
    std::uint64_t epoch = 0;
    std::unique_lock publishing(publishing_, std::defer_lock);
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      auto next = waiting_.begin();
      textureId = next->first;
      encoded = std::move(next->second);
      waiting_.erase(next);
      epoch = epochs_[textureId];
      // Locked while mutex_ is still held, so there is no gap: forget() either removes the frame
      // before it is taken or finds publishing_ locked and waits.
      publishing.lock();
    }
    // Decoded straight into storage the window no longer draws from, sized as the page says.
    const auto bytes = static_cast<std::size_t>(std::max(encoded.width, 0)) * 4 *
                       static_cast<std::size_t>(std::max(encoded.height, 0));
    auto frame = decodeFrame(encoded, jpeg, sink_.buffer(bytes));
    if (!frame) continue;
    {
      std::lock_guard lock(mutex_);
      // If the frame was taken at epoch 4 and forget() has made it 5, it is dropped. Leaving the
      // loop body releases publishing_ too.
      if (epochs_[textureId] != epoch) continue;
    }
    try {
      // An exception that escaped the thread function would end the process, so a failed publish
      // costs just this frame.
      sink_.publish(textureId, std::move(*frame));
    } catch (const std::exception& e) {
      runtime::log("frame not published: ", e.what());
    }
  }
}

}  // namespace qv::browser_plugin
