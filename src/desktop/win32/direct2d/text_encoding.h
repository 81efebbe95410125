#pragma once

#include <string>

namespace qv::direct2d {

// Malformed UTF-8 becomes U+FFFD rather than a failure: text may come from outside.
std::wstring toUtf16(const std::string& utf8);
std::wstring toUtf16(char32_t codepoint);
std::string toUtf8(const std::wstring& utf16);

}  // namespace qv::direct2d
