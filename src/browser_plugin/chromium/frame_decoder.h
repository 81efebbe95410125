#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "browser_plugin/chromium/host_interfaces.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// Turns the screencast's base64 JPEG frames into pixels on a worker thread and publishes them
// to the sink. Only the newest frame of a texture waits: a newer one replaces it.
class FrameDecoder {
 public:
  explicit FrameDecoder(FrameSink& sink);
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // arrived: when the frame's message was read off the pipe; the published frame carries it.
  void submit(std::int64_t textureId, std::string base64Jpeg, runtime::TimePoint arrived = {});
  // Once this returns nothing more is published for the texture, until the next submit.
  void forget(std::int64_t textureId);

 private:
  struct Waiting {
    std::string base64Jpeg;
    runtime::TimePoint arrived;
  };

  void run();

  FrameSink& sink_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::int64_t, Waiting> waiting_;
  std::map<std::int64_t, std::uint64_t> epochs_;
  bool stopping_ = false;
  std::mutex publishing_;  // held while a frame is decoded and published
  std::thread thread_;
};

// One JPEG into opaque BGRX pixels; absent (and logged) when it does not decode.
std::optional<Frame> decodeJpegFrame(const std::uint8_t* data, std::size_t size);

}  // namespace qv::browser_plugin
