#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::browser_plugin {

// A screencast frame found in an engine message's text, for the thread that reads the pipe:
// the message is walked once, strictly (the same grammar and depth limit as the full parse),
// without building a value for it, and the picture's base64 stays where it is in the text.
// A 1080p frame is ~0.5 MiB of base64, which a full parse would copy twice and hold up the
// frame's acknowledgement behind.
struct ScreencastFrameMessage {
  // The page session that drew it (the message's "sessionId"), as written between its quotes;
  // empty for the browser's own.
  std::string targetSession;
  // What its acknowledgement names (params.sessionId); absent when it is not an integer.
  std::optional<std::int64_t> ackSession;
  // The picture (params.data): where its base64 is in the text. Absent when it is missing, not
  // a string, or written with escapes (the engine never escapes base64).
  std::optional<std::size_t> dataOffset;
  std::size_t dataSize = 0;
  // The page's size in layout pixels (params.metadata); zero when absent or not a number.
  double deviceWidth = 0;
  double deviceHeight = 0;
};

// The frame when `text` is one well-formed JSON object whose "method" is
// "Page.screencastFrame" and that has no "id"; nothing otherwise, and for any text that is not
// well-formed JSON. Names are compared as written: a method name with escapes is not a frame.
std::optional<ScreencastFrameMessage> scanScreencastFrame(std::string_view text);

}  // namespace qv::browser_plugin
