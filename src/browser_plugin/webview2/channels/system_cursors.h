#pragma once

#include <cstdint>
#include <string_view>

namespace qv::browser_plugin::webview2 {

// The cursor name for a system cursor id (an IDC_ number); the basic arrow for any other id,
// 0 included (a cursor the page drew itself).
std::string_view cursorNameForSystemCursor(std::uint32_t id);

}  // namespace qv::browser_plugin::webview2
