#pragma once

#include <cstddef>
#include <string_view>

namespace qv::channels {

// One UTF-8 sequence: its length in bytes (1 to 4) and the code point it encodes.
struct Utf8Char {
  std::size_t length = 0;
  char32_t codePoint = 0;
};

// The well-formed UTF-8 sequence at text[at], or a length of 0 for an ill-formed one: a stray
// continuation byte, a cut sequence, an overlong form, a surrogate or a code point past
// U+10FFFF. `at` must be inside text.
Utf8Char utf8CharAt(std::string_view text, std::size_t at);

// The length of utf8CharAt's sequence (0 when ill-formed).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);

// The longest start of text of at most maxBytes bytes that ends at a UTF-8 sequence boundary
// (by lead bytes: text need not be well-formed).
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace qv::channels
