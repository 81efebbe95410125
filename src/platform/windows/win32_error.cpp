/*
 * Turns a Win32 error code into the system's message followed by the number, and puts a caller's
 * description in front of it for an Error.
 */
#include "platform/windows/win32_error.h"

#include "platform/windows/wide_text.h"

namespace qv::platform::windows_platform {

std::string win32ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // With no system text for the code, length is 0 and buffer stays null, so the result is just
  // "error (code)".
  std::wstring text(buffer ? buffer : L"", length);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  const auto codeText = "(" + std::to_string(code) + ")";
  return text.empty() ? "error " + codeText : utf8FromWide(text) + " " + codeText;
}

Error win32Error(std::string_view what, DWORD code) {
  return Error(std::string(what) + ": " + win32ErrorText(code));
}

}  // namespace qv::platform::windows_platform
