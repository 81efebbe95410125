#include "platform/windows/wide_text.h"

#include <windows.h>

#include <limits>

#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4)) {
    throw Error("text too long to convert to UTF-8");
  }
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) throw Error("cannot convert text to UTF-8");
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace qv::platform::windows_platform
