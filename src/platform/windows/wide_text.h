#pragma once

// The one conversion between UTF-8, the program's text, and UTF-16, the text of Windows'
// calls. Text may come from outside, so neither direction fails on ill-formed input: an
// ill-formed sequence or an unpaired surrogate becomes U+FFFD. Only text too long for the
// system's int sizes throws Error.

#include <string>
#include <string_view>

namespace qv::platform::windows_platform {

std::string utf8FromWide(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);
// The size utf8FromWide's result would have, counted without making it.
std::size_t utf8LengthOfWide(std::wstring_view text);
// One code point; a surrogate or a number past U+10FFFF becomes U+FFFD.
std::wstring wideFromCodepoint(char32_t codepoint);

}  // namespace qv::platform::windows_platform
