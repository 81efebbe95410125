#include "browser_plugin/webview2/adapter/hresult.h"

#include <objbase.h>

#include "platform/windows/wide_text.h"

namespace qv::browser_plugin::webview2 {

void check(HRESULT result, const char* operation) {
  if (FAILED(result)) throw HResultError(static_cast<std::int32_t>(result), operation);
}

std::string takeText(LPWSTR text) {
  if (!text) return {};
  std::string utf8 = platform::windows_platform::utf8FromWide(text);
  CoTaskMemFree(text);
  return utf8;
}

std::wstring wideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace qv::browser_plugin::webview2
