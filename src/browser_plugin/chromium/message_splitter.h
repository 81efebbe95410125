#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::browser_plugin {

// Cuts the engine's byte stream into messages, each ended by a NUL byte. Bytes of an
// unfinished message wait for the next chunk; the buffer grows as a message needs.
class MessageSplitter {
 public:
  // A message longer than this is dropped whole, before it is parsed. The largest the engine
  // sends are frames: a full 8K screen as JPEG at our quality is about 20 MiB in base64.
  static constexpr std::size_t kMaxMessageBytes = 64u << 20;

  explicit MessageSplitter(std::size_t maxMessageBytes = kMaxMessageBytes)
      : maxMessageBytes_(maxMessageBytes) {}

  // Appends a chunk and returns the messages it completed, in order.
  std::vector<std::string> feed(std::string_view chunk);
  std::size_t buffered() const { return buffer_.size(); }

 private:
  std::size_t maxMessageBytes_;
  std::string buffer_;
  bool skipping_ = false;  // inside an oversized message, until its NUL
};

}  // namespace qv::browser_plugin
