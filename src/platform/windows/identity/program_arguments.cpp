/*
 * Turns the process's command line into one of three commands. commandLineArguments lets Windows
 * split the line and drops the program's name; decodeProgramArguments then judges that list alone.
 * Bad input comes back as a RefusedArguments value that carries its message, so the caller handles
 * it as one more command.
 */
#include "platform/windows/identity/program_arguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/windows/wide_text.h"
#include "platform/windows/win32_error.h"

namespace qv::platform::windows_platform {
namespace {

constexpr char kUsage[] = "the program takes no argument, or --stamp-shortcut PATH";

// An argument quoted in a message: short, and with no control character that could forge
// another line.
std::string shown(const std::wstring& argument) {
  // Counts UTF-16 units: an argument of 80 is shown whole, one of 81 as its first 80 and "...".
  constexpr std::size_t kShown = 80;
  std::wstring text;
  for (const wchar_t c : argument) {
    if (text.size() == kShown) {
      text += L"...";
      break;
    }
    text += (c < 0x20 || c == 0x7f) ? L'?' : c;
  }
  return "'" + utf8FromWide(text) + "'";
}

}  // namespace

ProgramCommand decodeProgramArguments(const std::vector<std::wstring>& arguments) {
  if (arguments.empty()) return RunShell{};
  if (arguments[0] != kStampShortcutArgument) {
    return RefusedArguments{"unknown argument " + shown(arguments[0]) + ": " + kUsage};
  }
  // An empty path counts as a missing one, and is reported as such even when further arguments
  // follow it.
  if (arguments.size() == 1 || arguments[1].empty()) {
    return RefusedArguments{"--stamp-shortcut needs the shortcut's path: " + std::string(kUsage)};
  }
  if (arguments.size() > 2) {
    return RefusedArguments{"unexpected argument " + shown(arguments[2]) +
                            " after the path: " + kUsage};
  }
  return StampShortcut{arguments[1]};
}

std::vector<std::wstring> commandLineArguments() {
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) throw win32Error("the command line cannot be read", GetLastError());
  std::vector<std::wstring> arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(split[i]);
  // The pointers and the strings share one block, so this single call frees both; the vector holds
  // its own copies by now.
  LocalFree(split);
  return arguments;
}

}  // namespace qv::platform::windows_platform
