/*
 * Settles where downloads go and claims a file name there. desktopDownloadFolder asks the
 * user-dirs.dirs file through userDirsValue, then the environment, then falls back to home, which
 * may be empty. reserveFileName turns an empty or relative folder into an Error, so callers can
 * pass the result on untested. The claim is an empty file on disk, which keeps the name taken
 * until the download replaces or removes it.
 */
#include "browser_plugin/chromium/download_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/user_folders.h"
#include "toolkit/runtime/errors.h"

namespace qv::browser_plugin {
// Lines that are not a usable assignment are skipped, so a bad one does not hide a good one. With
// home /home/u, the line XDG_DOWNLOAD_DIR="$HOME/Files/" gives /home/u/Files.
std::optional<std::string> userDirsValue(const std::string& text, const std::string& key,
                                         const std::string& home) {
  std::optional<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line.erase(0, start);
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string raw = line.substr(key.size() + 1);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r')) {
      raw.pop_back();
    }
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') continue;
    raw = raw.substr(1, raw.size() - 2);
    std::string value;
    // $HOME counts only as a whole first component: "$HOME" and "$HOME/x" pass, while "$HOMEX"
    // falls through to the absolute path test and is skipped.
    bool fromHome = raw.rfind("$HOME", 0) == 0 && (raw.size() == 5 || raw[5] == '/');
    std::size_t i = fromHome ? 5 : 0;
    if (!fromHome && (raw.empty() || raw.front() != '/')) continue;
    bool bad = false;
    for (; i < raw.size(); ++i) {
      char c = raw[i];
      if (c == '\\') {
        // A backslash with nothing after it has no character to escape, so the value is refused.
        if (++i == raw.size()) {
          bad = true;
          break;
        }
        value += raw[i];
      } else if (c == '"' || c == '$' || c == '`') {
        bad = true;  // unescaped shell syntax: not a plain path
        break;
      } else {
        value += c;
      }
    }
    if (bad) continue;
    // The last valid assignment wins, as when the shell sources the file.
    found = fromHome ? home + value : value;
  }
  // Callers append "/" and a name, so trailing slashes go; a lone "/" stays.
  if (found) {
    while (found->size() > 1 && found->back() == '/') found->pop_back();
  }
  return found;
}

std::string desktopDownloadFolder(
    const std::function<std::optional<std::string>(const char*)>& getenv) {
  auto nonEmpty = [&](const char* name) -> std::optional<std::string> {
    auto value = getenv(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
  };
  const auto homeVariable = getenv("HOME");
  const std::string home =
      platform::linux_platform::homeFolder(homeVariable ? homeVariable->c_str() : nullptr);
  // Without a home there is no "$HOME/..." to read, and no folder to fall back on: downloads
  // are refused rather than written to a shared place.
  std::optional<std::string> config = nonEmpty("XDG_CONFIG_HOME");
  if (!config && !home.empty()) config = home + "/.config";
  std::ifstream file;
  if (config && !home.empty()) file.open(*config + "/user-dirs.dirs");
  // A stream that was never opened also tests true here; it yields no text, so userDirsValue finds
  // nothing and the search goes on.
  if (file) {
    std::stringstream text;
    text << file.rdbuf();
    if (auto value = userDirsValue(text.str(), "XDG_DOWNLOAD_DIR", home)) return *value;
  }
  if (auto value = nonEmpty("XDG_DOWNLOAD_DIR")) return *value;
  return home;
}

std::string desktopDownloadFolder() {
  return desktopDownloadFolder([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

std::string reserveFileName(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.front() != '/') {
    throw Error("No download folder: the user has no home folder");
  }
  std::error_code ec;
  // The error is not looked at here: if the folder could not be made, the open below fails and
  // throws with the reason.
  std::filesystem::create_directories(folder, ec);
  return browser_plugin::reserveFileName(
      folder, name, FileNames::posix, [&](const std::string& plain) -> std::optional<std::string> {
        std::string path = folder + "/" + plain;
        // O_CREAT with O_EXCL tests and creates in one step, so two downloads cannot both get the
        // same name; an existing symbolic link counts as taken too.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
          ::close(fd);
          return path;
        }
        if (errno == EEXIST) return std::nullopt;
        throw Error("Cannot create " + path + ": " + std::strerror(errno));
      });
}

}  // namespace qv::browser_plugin
