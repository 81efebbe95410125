#include "browser_plugin/webview2/adapter/runtime_text.h"

#include <objbase.h>

#include <memory>

#include "browser_plugin/common/text_limits.h"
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

std::variant<std::string, TextTooLong> takeTextUpTo(LPWSTR text, std::size_t maxBytes) {
  const std::unique_ptr<wchar_t, TaskMemory> owned(text);
  if (!owned) return std::string();
  const std::wstring_view wide(owned.get());
  const std::size_t bytes = platform::windows_platform::utf8LengthOfWide(wide);
  if (bytes > maxBytes) return TextTooLong{bytes};
  return platform::windows_platform::utf8FromWide(wide);
}

std::string takeTextCut(LPWSTR text, std::size_t maxBytes) {
  const std::unique_ptr<wchar_t, TaskMemory> owned(text);
  if (!owned) return std::string();
  std::wstring_view wide(owned.get());
  // Every UTF-16 unit makes at least one byte, so this many units hold all that is kept.
  if (wide.size() > maxBytes) {
    wide = wide.substr(0, maxBytes);
    // Half a pair would turn into a replacement character.
    if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.remove_suffix(1);
  }
  return cutUtf8(platform::windows_platform::utf8FromWide(wide), maxBytes);
}

}  // namespace qv::browser_plugin::webview2
