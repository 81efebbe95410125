#include "browser_plugin/chromium/frame_decoder.h"

#include <turbojpeg.h>

#include <iostream>

#include "browser_plugin/chromium/base64.h"

namespace qv::browser_plugin {
namespace {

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

std::optional<Frame> decodeJpegFrame(const std::uint8_t* data, std::size_t size) {
  thread_local Decompressor decompressor;
  tjhandle handle = decompressor.get();
  if (!handle || size == 0 || size > 0x7fffffffu) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* bytes = const_cast<unsigned char*>(data);
  auto length = static_cast<unsigned long>(size);
  if (tjDecompressHeader3(handle, bytes, length, &width, &height, &subsampling, &colorspace) != 0 ||
      width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    std::cerr << "browser plugin: dropped a frame that does not decode: " << tjGetErrorStr2(handle)
              << "\n";
    return std::nullopt;
  }
  Frame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  frame.format = PixelFormat::bgrx8888;
  frame.pixels.resize(static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(height));
  if (tjDecompress2(handle, bytes, length, frame.pixels.data(), width, frame.stride, height,
                    TJPF_BGRX, TJFLAG_FASTDCT) != 0) {
    // A warning still leaves a usable image; an error does not.
    if (tjGetErrorCode(handle) != TJERR_WARNING) {
      std::cerr << "browser plugin: dropped a frame that does not decode: "
                << tjGetErrorStr2(handle) << "\n";
      return std::nullopt;
    }
  }
  return frame;
}

FrameDecoder::FrameDecoder(FrameSink& sink) : sink_(sink), thread_([this] { run(); }) {}

FrameDecoder::~FrameDecoder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void FrameDecoder::submit(std::int64_t textureId, std::string base64Jpeg,
                          runtime::TimePoint arrived) {
  {
    std::lock_guard lock(mutex_);
    waiting_[textureId] = {std::move(base64Jpeg), arrived};
  }
  wake_.notify_one();
}

void FrameDecoder::forget(std::int64_t textureId) {
  {
    std::lock_guard lock(mutex_);
    waiting_.erase(textureId);
    ++epochs_[textureId];
  }
  // Waits for a frame of this texture that is being decoded right now.
  std::lock_guard publishing(publishing_);
}

void FrameDecoder::run() {
  for (;;) {
    std::int64_t textureId = 0;
    std::string data;
    runtime::TimePoint arrived;
    std::uint64_t epoch = 0;
    std::unique_lock publishing(publishing_, std::defer_lock);
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      auto next = waiting_.begin();
      textureId = next->first;
      data = std::move(next->second.base64Jpeg);
      arrived = next->second.arrived;
      waiting_.erase(next);
      epoch = epochs_[textureId];
      publishing.lock();
    }
    auto jpeg = decodeBase64(data);
    if (!jpeg) {
      std::cerr << "browser plugin: dropped a frame that is not base64\n";
      continue;
    }
    auto frame = decodeJpegFrame(jpeg->data(), jpeg->size());
    if (!frame) continue;
    frame->arrived = arrived;
    {
      std::lock_guard lock(mutex_);
      if (epochs_[textureId] != epoch) continue;
    }
    try {
      sink_.publish(textureId, std::move(*frame));
    } catch (const std::exception& e) {
      std::cerr << "browser plugin: frame not published: " << e.what() << "\n";
    }
  }
}

}  // namespace qv::browser_plugin
