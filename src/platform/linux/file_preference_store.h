#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/preference_store.h"

namespace qv::platform::linux_platform {

// Preferences kept in one file, readable by its user only. A write replaces the file
// atomically (temporary file in the same folder, flush, rename, flush the folder), so a
// process killed at any point leaves either the old file or the new one. The write runs
// on the calling thread: the shell writes once per process.
class FilePreferenceStoreFactory final : public PreferenceStoreFactory {
 public:
  explicit FilePreferenceStoreFactory(std::filesystem::path file);

  // A missing file is an empty store; a file that exists but cannot be read or decoded
  // fails the opening with a message naming it, and is never written over.
  runtime::Pending<std::shared_ptr<PreferenceStore>> open() override;

  // Synchronous form of open(), for callers without a loop.
  std::shared_ptr<PreferenceStore> openNow() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

// Writes bytes to path atomically with mode 0600, creating its folder (mode 0700) when
// missing. Throws qv::Error with the cause.
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace qv::platform::linux_platform
