#pragma once

#include "platform/preferences/preference_file_access.h"

namespace qv::platform::linux_platform {

// The preferences file with POSIX calls: the file gets mode 0600 and its folder 0700; a
// write goes to a temporary file in the same folder, is flushed, renamed over the file,
// and the folder is flushed so that the rename itself survives a crash.
class PosixFileAccess final : public PreferenceFileAccess {
 public:
  std::optional<std::string> read(const std::filesystem::path& path,
                                  std::size_t maxSize) const override;
  void writeAtomically(const std::filesystem::path& path,
                       std::span<const std::uint8_t> bytes) const override;
};

}  // namespace qv::platform::linux_platform
