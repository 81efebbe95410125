#pragma once

// What the program is asked to do on its command line. It takes no argument to run the shell;
// the installer runs it once with `--stamp-shortcut PATH` to give the Start-menu shortcut it
// made the program's AppUserModelID. Anything else is refused, never guessed at.

#include <string>
#include <variant>
#include <vector>

namespace qv::platform::windows_platform {

inline constexpr wchar_t kStampShortcutArgument[] = L"--stamp-shortcut";

struct RunShell {};
struct StampShortcut {
  std::wstring path;  // as given; shortcut_identity.h decides whether it may be written
};
struct RefusedArguments {
  std::string message;  // says what was wrong and what the program takes
};
using ProgramCommand = std::variant<RunShell, StampShortcut, RefusedArguments>;

// ARGUMENTS without the program's own name.
ProgramCommand decodeProgramArguments(const std::vector<std::wstring>& arguments);

// This process's arguments as Windows splits its command line, without the program's name.
std::vector<std::wstring> commandLineArguments();

}  // namespace qv::platform::windows_platform
