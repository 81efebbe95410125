#include "browser_plugin/webview2/adapter/runtime_text.h"

#include <objbase.h>

#include <memory>

#include "platform/windows/wide_text.h"

namespace qv::browser_plugin::webview2 {
namespace {

struct TaskMemory {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

}  // namespace

std::string takeText(LPWSTR text) {
  const std::unique_ptr<wchar_t, TaskMemory> owned(text);
  return owned ? platform::windows_platform::utf8FromWide(owned.get()) : std::string();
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
