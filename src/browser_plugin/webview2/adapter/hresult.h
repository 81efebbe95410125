#pragma once

#include <windows.h>

#include "browser_plugin/webview2/channels/hresult_error.h"

namespace qv::browser_plugin::webview2 {

// Throws HResultError naming the operation when the call failed.
void check(HRESULT result, const char* operation);

}  // namespace qv::browser_plugin::webview2
