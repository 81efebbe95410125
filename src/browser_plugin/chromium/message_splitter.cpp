/*
 * Collects bytes until a NUL and then hands the message on. When one would outgrow the limit, its
 * start is kept apart and the rest is skipped up to the NUL, while the command id is looked for
 * once in that start. State carries over between calls, so a chunk may cut a message anywhere.
 */
#include "browser_plugin/chromium/message_splitter.h"

#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {

std::optional<std::int64_t> replyIdPrefix(std::string_view head) {
  constexpr std::string_view kStart = R"({"id":)";
  if (!head.starts_with(kStart)) return std::nullopt;
  head.remove_prefix(kStart.size());
  const std::size_t digits = head.find_first_not_of("0123456789");
  // No sign, no leading zero, no exponent or fraction: then the comma of the next member.
  if (digits == 0 || digits == std::string_view::npos || head[digits] != ',') return std::nullopt;
  // 18 digits stay below 2^63, which has 19, so the sum below cannot overflow.
  if (digits > 18 || (digits > 1 && head[0] == '0')) return std::nullopt;
  std::int64_t id = 0;
  for (std::size_t i = 0; i < digits; ++i) id = id * 10 + (head[i] - '0');
  return id;
}

void MessageSplitter::tellDropped(bool ended, const OnDroppedReply& droppedReply) {
  // Waits for the full prefix or the message's end, since a shorter start may cut the number: an
  // id that reads 12 so far could still become 123.
  if (told_ || (!ended && prefix_.size() < kDroppedPrefixBytes)) return;
  told_ = true;
  const auto id = replyIdPrefix(prefix_);
  prefix_.clear();
  if (id && droppedReply) droppedReply(*id);
}

void MessageSplitter::feed(std::string_view chunk, const OnMessage& message,
                           const OnDroppedReply& droppedReply) {
  while (!chunk.empty()) {
    std::size_t end = chunk.find('\0');
    std::string_view piece = chunk.substr(0, end);
    if (!skipping_) {
      if (buffer_.size() + piece.size() > maxMessageBytes_) {
        runtime::log("dropped an engine message over ", maxMessageBytes_, " bytes");
        prefix_.assign(buffer_, 0, kDroppedPrefixBytes);
        buffer_.clear();
        buffer_.shrink_to_fit();
        skipping_ = true;
        told_ = false;
      } else {
        buffer_.append(piece);
      }
    }
    if (skipping_ && !told_) {
      // prefix_ holds at most kDroppedPrefixBytes, so the subtraction cannot wrap.
      prefix_.append(piece.substr(0, kDroppedPrefixBytes - prefix_.size()));
      tellDropped(end != std::string_view::npos, droppedReply);
    }
    if (end == std::string_view::npos) break;
    if (!skipping_ && message) message(buffer_);
    // The callee may have moved the string away; clearing gives it a known state again.
    buffer_.clear();
    skipping_ = false;
    chunk.remove_prefix(end + 1);
  }
}

std::vector<std::string> MessageSplitter::feed(std::string_view chunk) {
  std::vector<std::string> messages;
  feed(chunk, [&](std::string& m) { messages.push_back(std::move(m)); }, {});
  return messages;
}

}  // namespace qv::browser_plugin
