/*
 * Writes text as quoted JSON string literals, appending to a buffer the caller supplies. Both
 * appendString overloads turn their input into code points, join surrogate pairs, and pass each
 * result to appendEscaped, which alone decides between an escape and plain UTF-8. The quote
 * functions wrap them for callers that want a new string.
 */
#include "shell/utils/json_encoder.h"

#include "shell/utils/utf8.h"

namespace qv::shell::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case 0x08:
      out += "\\b";
      return;
    case 0x09:
      out += "\\t";
      return;
    case 0x0A:
      out += "\\n";
      return;
    case 0x0C:
      out += "\\f";
      return;
    case 0x0D:
      out += "\\r";
      return;
    default:
      break;
  }
  if (c < 0x20 || utf8::isSurrogate(c)) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    return;
  }
  utf8::append(out, c);
}

}  // namespace

void appendString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    auto d = utf8::decodeAt(text, at);
    // An invalid sequence has length 1, so the loop moves on by one byte and writes one
    // replacement character for it.
    at += d.length;
    if (!d.valid) {
      appendEscaped(out, utf8::kReplacement);
      continue;
    }
    if (utf8::isHighSurrogate(d.codePoint) && at < text.size()) {
      const auto next = utf8::decodeAt(text, at);
      // If what follows is not a low surrogate, at stays put and the next round handles it by
      // itself.
      if (next.valid && utf8::isLowSurrogate(next.codePoint)) {
        at += next.length;
        d.codePoint = utf8::combineSurrogates(d.codePoint, next.codePoint);
      }
    }
    appendEscaped(out, d.codePoint);
  }
  out += '"';
}

void appendString(std::string& out, std::u16string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (utf8::isHighSurrogate(c) && i + 1 < text.size() && utf8::isLowSurrogate(text[i + 1])) {
      // D83D followed by DE00 becomes U+1F600; ++i skips the low half so it is not written again.
      c = utf8::combineSurrogates(c, text[++i]);
    }
    appendEscaped(out, c);
  }
  out += '"';
}

std::string quote(std::string_view utf8) {
  std::string out;
  appendString(out, utf8);
  return out;
}

std::string quote(std::u16string_view utf16) {
  std::string out;
  appendString(out, utf16);
  return out;
}

}  // namespace qv::shell::json
