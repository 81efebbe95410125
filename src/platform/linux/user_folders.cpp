/*
 * Finds the user's home and makes or checks folders that only this user may write. The checker
 * returns a fault as text. ensurePrivateFolder runs that same check once the folder exists and
 * turns its text into an exception naming the folder, so both apply one set of rules.
 */
#include "platform/linux/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform::linux_platform {
namespace {

Error folderError(const std::filesystem::path& folder, const std::string& fault) {
  return Error("The folder " + quotedPath(folder) + " " + fault);
}

}  // namespace

std::filesystem::path homeFolder(const char* homeVariable) {
  if (homeVariable != nullptr && homeVariable[0] == '/') return homeVariable;
  // getpwuid_r puts the entry's strings in this buffer, so pw_dir is valid only while the buffer
  // lives; returning it copies the text into a path.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

std::optional<std::string> privateFolderFault(const std::filesystem::path& folder) {
  struct stat st {};
  if (!folder.is_absolute()) return "is not an absolute path";
  // stat follows symbolic links, so a link is judged by the folder it points to.
  if (::stat(folder.c_str(), &st) != 0) {
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != ::geteuid()) {
    return "belongs to another user (" + std::to_string(st.st_uid) + ")";
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by other users";
  return std::nullopt;
}

void ensurePrivateFolder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) throw folderError(folder, "is not an absolute path");
  std::filesystem::path at;
  for (const auto& part : folder) {
    at /= part;
    // For /a/b this tries "/", "/a" and "/a/b". EEXIST is passed over whatever stands there; the
    // check after the loop judges the last one.
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
      throw folderError(at, std::string("cannot be made: ") + std::strerror(errno));
    }
  }
  if (const auto fault = privateFolderFault(folder)) throw folderError(folder, *fault);
  struct stat st {};
  // Mode 0755 leaves 055 under this mask and is tightened; 0700 leaves 0 and is not touched.
  if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & 077) != 0 &&
      ::chmod(folder.c_str(), 0700) != 0) {
    throw folderError(folder, std::string("cannot be made private: ") + std::strerror(errno));
  }
}

}  // namespace qv::platform::linux_platform
