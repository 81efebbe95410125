#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "browser_plugin/webview2/channels/hresult_error.h"

namespace qv::browser_plugin::webview2 {

// Throws HResultError naming the operation when the call failed.
void check(HRESULT result, const char* operation);

// Text the runtime handed over in its task allocator, as UTF-8; the allocation is freed.
std::string takeText(LPWSTR text);

std::wstring wideFromUtf8(std::string_view text);

}  // namespace qv::browser_plugin::webview2
