#pragma once

// The program's AppUserModelID: the name under which the taskbar groups its windows and finds
// the shortcut a pinned button starts. The process and the Start-menu shortcut must carry the
// same one, or a pinned button and the running window are two buttons.

#include <string>
#include <string_view>

namespace qv::platform::windows_platform {

inline constexpr wchar_t kAppUserModelId[] = L"Quorvane.Desktop";

// Why ID is not of the documented form, as a sentence; empty when it is: at most 128
// characters, no spaces, two to four dot-separated parts (Company.Product[.Sub[.Version]])
// of ASCII letters, digits and hyphens.
std::string appUserModelIdProblem(std::wstring_view id);

// Gives this process kAppUserModelId. Must run before the first window: the taskbar reads
// the ID when a window appears. A failure is logged: the program runs, grouped by its path.
void claimAppUserModelId();

}  // namespace qv::platform::windows_platform
