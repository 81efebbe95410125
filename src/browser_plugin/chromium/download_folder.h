#pragma once

#include <functional>
#include <optional>
#include <string>

#include "browser_plugin/common/file_reservation.h"

namespace qv::browser_plugin {

// The desktop's download folder as `xdg-user-dir DOWNLOAD` names it: XDG_DOWNLOAD_DIR of
// ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs, else the variable of that name in the
// environment, else the home folder. `getenv` reads the environment (tests pass their own).
std::string desktopDownloadFolder(
    const std::function<std::optional<std::string>(const char*)>& getenv);
std::string desktopDownloadFolder();

// The value of `key` in the text of a user-dirs.dirs file: a quoted path, absolute or
// starting with $HOME (given as `home`), backslash escapes undone. Absent when the key is
// missing or its value is not of that form.
std::optional<std::string> userDirsValue(const std::string& text, const std::string& key,
                                         const std::string& home);

// Reserves an empty file for a download in `folder` (see file_reservation.h) and returns its
// path; never opens an existing file. The folder is made when it is missing. Throws Error when
// no name can be had.
std::string reserveFileName(const std::string& folder, const std::string& name);

}  // namespace qv::browser_plugin
