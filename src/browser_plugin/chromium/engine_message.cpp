/*
 * Turns raw engine text into a JSON object or null, without throwing on malformed input, and keeps
 * a short beginning of the text for the log.
 */
#include "browser_plugin/chromium/engine_message.h"

namespace qv::browser_plugin {
namespace {

constexpr std::size_t kHeadShown = 200;

// A flat scan, so deep input costs no stack. Brackets inside strings do not count; with limit 2,
// [[1]] passes and [[[ stops at the third. Mismatched brackets are left to the parser.
bool nestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

}  // namespace

json parseEngineMessage(std::string_view text) {
  if (!nestingWithin(text, kMaxJsonDepth)) return nullptr;
  json message = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  // Failed parsing gives a discarded value, which is no object either, so both cases end as null.
  if (!message.is_object()) return nullptr;
  return message;
}

EngineMessage readEngineMessage(std::string_view text) {
  std::string head(text.substr(0, kHeadShown));
  if (text.size() > kHeadShown) head += "...";
  return {parseEngineMessage(text), std::move(head)};
}

}  // namespace qv::browser_plugin
