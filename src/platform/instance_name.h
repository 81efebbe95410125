#pragma once

#include <filesystem>
#include <string>

namespace qv::platform {

// The name of the one program that may run on a data folder: "quorvane-" and a hash of the
// folder's path, the same in every build, so that each profile has its own.
std::string instanceName(const std::filesystem::path& dataFolder);

}  // namespace qv::platform
