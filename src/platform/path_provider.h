#pragma once

#include <filesystem>

namespace qv::platform {

class PathProvider {
 public:
  virtual ~PathProvider() = default;

  // The folder where this application keeps the current user's data. It may not exist
  // yet; whoever writes there creates it.
  virtual std::filesystem::path userDataFolder() const = 0;
};

}  // namespace qv::platform
