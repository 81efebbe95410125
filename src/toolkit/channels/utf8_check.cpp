/*
 * Decodes and checks UTF-8 one sequence at a time; validation steps through a text by the decoded
 * lengths, and a length of 0 stops it.
 */
#include "toolkit/channels/utf8_check.h"

#include <cstdint>

namespace qv::channels {

Utf8Char utf8CharAt(std::string_view text, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned c = p[at];
  if (c < 0x80) return {1, c};
  std::size_t len;
  std::uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return {};
  }
  // Checked before the continuation bytes are read; at is inside text, so the subtraction cannot
  // wrap.
  if (len > text.size() - at) return {};
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[at + k] & 0xC0) != 0x80) return {};
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (p[at + k] & 0x3F);
  }
  // Smallest code point per length, indexed by length; C0 80 decodes to 0, below 0x80, and is
  // rejected as overlong.
  static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {len, static_cast<char32_t>(cp)};
}

std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
  return utf8CharAt(text, at).length;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8SequenceAt(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // Steps back while the cut would fall before a continuation byte: 61 C3 A9 62 cut at 2 moves to
  // 1, keeping only 61.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace qv::channels
