#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace qv::browser_plugin::webview2 {

// Text the runtime handed over in its task allocator, as UTF-8; the allocation is freed.
std::string takeText(LPWSTR text);

}  // namespace qv::browser_plugin::webview2
