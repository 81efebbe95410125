#include "platform/windows/default_browser.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cctype>

#include "platform/windows/wide_text.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {
namespace {

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // tolower is undefined for negative values other than EOF, which a plain char of a
           // UTF-8 text can hold.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

void openInDefaultBrowser(const std::string& url) {
  if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) {
    throw Error("Only web addresses open in the default browser");
  }
  const std::wstring address = wideFromUtf8(url);
  const auto opened = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns more than 32 on success and an error code otherwise: 2, file not found,
  // ends the message with "(2)".
  if (opened <= 32) {
    throw Error("The default browser did not open the address (" + std::to_string(opened) + ")");
  }
}

}  // namespace qv::platform::windows_platform
