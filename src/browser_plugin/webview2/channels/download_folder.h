#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv::browser_plugin::webview2 {

// Where the views' downloads land: the user's Downloads folder on Windows.
class DownloadFolder {
 public:
  virtual ~DownloadFolder() = default;
  // Reserves an empty file for a download the page named `suggested` (a path or a name:
  // only its plain file name counts, see file_reservation.h) and returns its path. Throws
  // Error when no file can be had.
  virtual std::string reserve(const std::string& suggested) = 0;
  // Removes a reserved file that its download left empty; a file with content stays.
  virtual void release(const std::string& path) = 0;
  // The bytes free for this user in the folder; absent when it cannot be told.
  virtual std::optional<std::uint64_t> freeSpace() = 0;
};

}  // namespace qv::browser_plugin::webview2
