/*
 * Checks the form of an AppUserModelID and gives one to the process. The check judges the text
 * alone and returns the first problem it meets, so a text with several faults reports one. The
 * claim passes its constant straight to the system, and a refusal ends as a line in the log, not
 * as an exception.
 */
#include "platform/windows/identity/app_user_model_id.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shobjidl.h>

#include <cstdio>

#include "toolkit/runtime/log.h"

namespace qv::platform::windows_platform {

std::string appUserModelIdProblem(std::wstring_view id) {
  constexpr std::size_t kMaxLength = 128;
  if (id.empty()) return "the ID is empty";
  if (id.size() > kMaxLength) return "the ID is longer than 128 characters";
  // One more than the dots met: "Quorvane.Desktop" has one dot and ends with 2 parts.
  int parts = 1;
  // Characters since the last dot. Zero at a dot means a leading or doubled dot, zero after the
  // loop a trailing one.
  std::size_t partLength = 0;
  for (const wchar_t c : id) {
    if (c == L'.') {
      if (partLength == 0) return "the ID has an empty part";
      ++parts;
      partLength = 0;
      continue;
    }
    const bool allowed = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
                         (c >= L'0' && c <= L'9') || c == L'-';
    if (!allowed) return "the ID holds a character other than ASCII letters, digits, '-' and '.'";
    ++partLength;
  }
  if (partLength == 0) return "the ID has an empty part";
  if (parts < 2 || parts > 4) return "the ID has not two to four dot-separated parts";
  return {};
}

void claimAppUserModelId() {
  const HRESULT set = SetCurrentProcessExplicitAppUserModelID(kAppUserModelId);
  if (FAILED(set)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(set));
    runtime::log("no taskbar identity: the system refused the AppUserModelID (", code, ")");
  }
}

}  // namespace qv::platform::windows_platform
