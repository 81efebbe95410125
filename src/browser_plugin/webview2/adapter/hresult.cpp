/*
 * Turns failed HRESULTs into exceptions; success codes such as S_FALSE pass through silently.
 */
#include "browser_plugin/webview2/adapter/hresult.h"

namespace qv::browser_plugin::webview2 {

void check(HRESULT result, const char* operation) {
  if (FAILED(result)) throw HResultError(static_cast<std::int32_t>(result), operation);
}

}  // namespace qv::browser_plugin::webview2
