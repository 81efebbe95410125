#pragma once

#include "platform/preferences/preference_file_access.h"

namespace qv::platform::windows_platform {

// The preferences file with Win32 calls. The file and a folder created for it carry a
// security descriptor that lets only the current user in. A write goes to a new file in
// the same folder, is flushed, and replaces the file with MoveFileExW in write-through
// mode, so a process killed at any moment leaves the old file or the new one.
class Win32FileAccess final : public PreferenceFileAccess {
 public:
  std::optional<std::string> read(const std::filesystem::path& path,
                                  std::size_t maxSize) const override;
  void writeAtomically(const std::filesystem::path& path,
                       std::span<const std::uint8_t> bytes) const override;
};

}  // namespace qv::platform::windows_platform
