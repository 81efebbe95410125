/*
 * Decodes and encodes UTF-8 one sequence at a time, letting encoded surrogates through in both
 * directions. Callers walk forwards by adding each decoded length, or backwards with
 * lastSequenceStart, which confirms its guess through decodeAt.
 */
#include "shell/utils/utf8.h"

namespace qv::shell::utf8 {

bool isSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}
bool isHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
char32_t combineSurrogates(char32_t high, char32_t low) {
  // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

Decoded decodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  // C0 and C1 are left out because they could only begin overlong forms, and leads above F4 would
  // exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return {};
  }
  // Must precede the loop, which reads length bytes without a bounds check of its own.
  if (text.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(i);
    if ((b & 0xC0) != 0x80) return {};
    // E2 82 AC runs 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
  if (cp < minimum || cp > 0x10FFFF) return {};
  return {cp, length, true};
}

std::size_t lastSequenceStart(std::string_view text) {
  // On empty text this subtraction would wrap around.
  std::size_t start = text.size() - 1;
  // A sequence has at most three continuation bytes, so three steps back reach its lead.
  for (int back = 0; back < 3 && start > 0; ++back) {
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
    --start;
  }
  const auto decoded = decodeAt(text, start);
  // When the bytes do not form one whole sequence up to the end, the last byte stands alone.
  return decoded.valid && start + decoded.length == text.size() ? start : text.size() - 1;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace qv::shell::utf8
