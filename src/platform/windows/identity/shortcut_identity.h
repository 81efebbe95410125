#pragma once

// Gives a Start-menu shortcut the program's AppUserModelID (System.AppUserModel.ID), so that
// the taskbar takes the shortcut and the running window for one app. The installer runs the
// installed program with `--stamp-shortcut PATH` right after it made the shortcut: NSIS
// cannot write that property itself. The path comes from a command line, so only a shortcut
// inside the user's Start-menu Programs folder that starts this very program is written.

#include <filesystem>
#include <string>
#include <string_view>

#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {

// A path or a file the command will not write; what() says why.
class ShortcutRefused : public Error {
 public:
  using Error::Error;
};

// Why PATH may not be stamped, judged on its text alone, as a sentence; empty when it is a
// plain absolute path on a drive ("C:\..."), of names Windows allows (no "." or "..", no
// stream, no device name, none ending in a dot or a space), to a ".lnk" file inside PROGRAMS.
// Letters compare as Windows compares names, without case.
std::string shortcutPathProblem(std::wstring_view path, std::wstring_view programs);

enum class StampOutcome {
  kStamped,            // written, and read back from the saved file
  kAlreadyStamped,     // it carried the ID already; nothing written
  kStampedUnverified,  // written; this system's shell reads no shortcut properties back
};

// Stamps SHORTCUT with kAppUserModelId after checking, besides its path's text, that it is a
// file (not a folder or a link) whose real place is inside PROGRAMS' real place, and that it
// starts PROGRAM. Throws ShortcutRefused for a shortcut it must not write, Error when the
// system fails.
StampOutcome stampShortcut(const std::filesystem::path& shortcut,
                           const std::filesystem::path& programs,
                           const std::filesystem::path& program);

// The command line's `--stamp-shortcut PATH`: the user's Start-menu Programs folder and this
// program's own file. Writes one line on stderr and returns the exit status: 0 stamped (or
// already), 2 refused, 1 failed.
int stampShortcutCommand(const std::wstring& path);

}  // namespace qv::platform::windows_platform
