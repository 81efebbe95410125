#include "browser_plugin/chromium/message_splitter.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {

std::vector<std::string> MessageSplitter::feed(std::string_view chunk) {
  std::vector<std::string> messages;
  while (!chunk.empty()) {
    std::size_t end = chunk.find('\0');
    std::string_view piece = chunk.substr(0, end);
    if (!skipping_) {
      if (buffer_.size() + piece.size() > maxMessageBytes_) {
        runtime::log("dropped an engine message over ", maxMessageBytes_, " bytes");
        buffer_.clear();
        buffer_.shrink_to_fit();
        skipping_ = true;
      } else {
        buffer_.append(piece);
      }
    }
    if (end == std::string_view::npos) break;
    if (!skipping_) messages.push_back(std::move(buffer_));
    buffer_.clear();
    skipping_ = false;
    chunk.remove_prefix(end + 1);
  }
  return messages;
}

}  // namespace qv::browser_plugin
