#pragma once

#include <filesystem>
#include <string>

namespace qv::app {

// The user's data folder (the engine's profile, the preferences, the instance lock), found and
// made the user's alone once at start, before anything writes into it.
struct DataFolder {
  std::filesystem::path path;
  // Why the folder cannot be used; empty when it can.
  std::string fault;
};

DataFolder privateDataFolder();

}  // namespace qv::app
