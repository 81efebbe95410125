#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/frames.h"

namespace qv::browser_plugin {

// A screencast frame as it came: the engine's message, with the picture's base64 where it is
// in the text.
struct EncodedFrame {
  std::string message;
  std::size_t dataOffset = 0;
  std::size_t dataSize = 0;
  // What the picture must measure, in pixels: the page's size as the message gives it.
  int width = 0;
  int height = 0;
  host::FrameTimes times;

  std::string_view base64() const { return std::string_view(message).substr(dataOffset, dataSize); }
};

// Turns the screencast's frames into pixels on a worker thread and publishes them to the sink.
// Only the newest frame of a texture waits: a newer one replaces it before it is decoded.
class FrameDecoder {
 public:
  explicit FrameDecoder(host::FrameSink& sink);
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // Any thread.
  void submit(std::int64_t textureId, EncodedFrame frame);
  // Once this returns nothing more is published for the texture, until the next submit.
  void forget(std::int64_t textureId);

 private:
  void run();

  host::FrameSink& sink_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::int64_t, EncodedFrame> waiting_;
  std::map<std::int64_t, std::uint64_t> epochs_;
  bool stopping_ = false;
  std::mutex publishing_;  // held while a frame is decoded and published
  std::thread thread_;
};

// The one line on stderr for a frame that is dropped: "... dropped a frame that <why>".
void logDroppedFrame(const std::string& why);

// One frame into opaque BGRX pixels in `pixels` (resized as it needs), its base64 decoded into
// `jpeg` (storage kept between frames). Absent, with one line on stderr, when its data is not
// base64, not a JPEG, or not of the size the message gave.
std::optional<host::Frame> decodeFrame(const EncodedFrame& frame, std::vector<std::uint8_t>& jpeg,
                                       std::vector<std::uint8_t> pixels = {});

}  // namespace qv::browser_plugin
