#pragma once

#include <filesystem>

#include "platform/path_provider.h"

namespace qv::platform::windows_platform {

inline constexpr const wchar_t* kAppFolderName = L"Quorvane";

// <the user's local application data folder>\Quorvane. Local rather than roaming: the
// device identifier kept there names this installation, and a roaming profile would carry
// it to the user's other computers.
class KnownFolderPathProvider final : public PathProvider {
 public:
  // base: the per-user application data folder; must be absolute.
  explicit KnownFolderPathProvider(const std::filesystem::path& base);

  // Asks the shell for the folder; throws qv::Error when it has none.
  static KnownFolderPathProvider fromSystem();

  std::filesystem::path userDataFolder() const override { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace qv::platform::windows_platform
