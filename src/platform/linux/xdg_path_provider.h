#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/path_provider.h"

namespace qv::platform::linux_platform {

inline constexpr const char* kAppFolderName = "quorvane";

// $XDG_DATA_HOME/quorvane, or ~/.local/share/quorvane when that is unset, empty or not
// absolute (relative values are invalid there and ignored).
class XdgPathProvider final : public PathProvider {
 public:
  using Environment = std::function<const char*(const char*)>;

  // Throws qv::Error when neither the variable nor a home folder can be found.
  explicit XdgPathProvider(const Environment& environment);
  static XdgPathProvider fromProcess();

  std::filesystem::path userDataFolder() const override { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace qv::platform::linux_platform
