#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace qv::browser_plugin::webview2 {

// Text the runtime handed over in its task allocator, as UTF-8; the allocation is freed.
std::string takeText(LPWSTR text);

// Text for the runtime, which takes UTF-16.
std::wstring wideFromUtf8(std::string_view text);

}  // namespace qv::browser_plugin::webview2
