#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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
  // Of a dropped message only this much of its beginning is kept, to tell which command it
  // answered.
  static constexpr std::size_t kDroppedPrefixBytes = 32;

  explicit MessageSplitter(std::size_t maxMessageBytes = kMaxMessageBytes)
      : maxMessageBytes_(maxMessageBytes) {}

  // A whole message, which the callee may move away.
  using OnMessage = std::function<void(std::string& message)>;
  // A dropped message was the reply to this command: told once, as soon as its beginning has
  // arrived, before the messages after it.
  using OnDroppedReply = std::function<void(std::int64_t id)>;

  // Appends a chunk and hands on what it completed, in stream order.
  void feed(std::string_view chunk, const OnMessage& message, const OnDroppedReply& droppedReply);
  // The same, returning the messages (drops are only logged).
  std::vector<std::string> feed(std::string_view chunk);
  std::size_t buffered() const { return buffer_.size(); }

 private:
  // Tells the reply's command once the prefix says it, or once the message has ended.
  void tellDropped(bool ended, const OnDroppedReply& droppedReply);

  std::size_t maxMessageBytes_;
  std::string buffer_;
  bool skipping_ = false;  // inside an oversized message, until its NUL
  std::string prefix_;     // of the message being skipped, at most kDroppedPrefixBytes
  bool told_ = false;      // of the message being skipped: its command was looked for
};

// The command a reply answers, read from its beginning as the engine writes it: `{"id":N,`
// exactly, N a JSON integer that fits 63 bits. Absent for anything else.
std::optional<std::int64_t> replyIdPrefix(std::string_view head);

}  // namespace qv::browser_plugin
