#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace qv::browser_plugin::webview2 {

// Text the runtime handed over in its task allocator, as UTF-8; the allocation is freed.
std::string takeText(LPWSTR text);

// Text longer than a limit: only its size in bytes of UTF-8.
struct TextTooLong {
  std::size_t bytes = 0;
};

// As takeText, for text whose size is limited: longer text is measured, never copied.
std::variant<std::string, TextTooLong> takeTextUpTo(LPWSTR text, std::size_t maxBytes);

// As takeText, cut to at most maxBytes of UTF-8 at a character boundary; of longer text
// only the start is ever converted.
std::string takeTextCut(LPWSTR text, std::size_t maxBytes);

}  // namespace qv::browser_plugin::webview2
