#pragma once

#include <cstddef>
#include <string_view>

namespace qv::channels {

// The length (1 to 4) of the well-formed UTF-8 sequence at text[at], or 0 for an ill-formed
// one: a stray continuation byte, a cut sequence, an overlong form, a surrogate or a code
// point past U+10FFFF. `at` must be inside text.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);

// The longest start of text of at most maxBytes bytes that ends at a UTF-8 sequence boundary
// (by lead bytes: text need not be well-formed).
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace qv::channels
