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

}  // namespace qv::browser_plugin::webview2
