#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/preference_store.h"
#include "platform/preferences/preference_file_access.h"
#include "platform/services.h"

namespace qv::platform {

inline constexpr const char* kPreferencesFileName = "preferences.qvp";

// Preferences kept in one file, in the form of preference_file.h. Every write encodes all
// values and replaces the file atomically; the write runs on the calling thread, since the
// shell writes once per process.
class FilePreferenceStoreFactory final : public PreferenceStoreFactory {
 public:
  FilePreferenceStoreFactory(std::filesystem::path file,
                             std::unique_ptr<PreferenceFileAccess> access);

  // A missing file is an empty store. A file that does not decode (or is too large to be
  // one) is renamed to "<name>.damaged" (or ".damaged-N"), reported as an unhandled error and
  // replaced by an empty store. A file that exists but cannot be read fails the opening with
  // a message naming it, and is never written over. Temporary files that killed writers
  // left beside the file are removed.
  runtime::Pending<std::shared_ptr<PreferenceStore>> open() override;

  // Synchronous form of open(), for callers without a loop.
  std::shared_ptr<PreferenceStore> openNow() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  // Shared with the stores opened here, which may outlive the factory.
  std::shared_ptr<const PreferenceFileAccess> access_;
};

// The "preference store" registration: the file kPreferencesFileName in the registered path
// provider's folder, reached through the file access that makeAccess gives.
Registration filePreferenceStoreRegistration(
    std::function<std::unique_ptr<PreferenceFileAccess>()> makeAccess);

}  // namespace qv::platform
