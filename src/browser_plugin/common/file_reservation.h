#pragma once

#include <functional>
#include <optional>
#include <string>

#include "browser_plugin/common/download_name.h"

namespace qv::browser_plugin {

// Tries to create the empty file `name` in the folder without opening any existing one;
// returns its path, or absent when that name is taken. Throws Error for any other failure.
using CreateNewFile = std::function<std::optional<std::string>(const std::string& name)>;

// Reserves a file for a download in `folder` (named in errors) under the plain form of the
// suggested name, or "stem (1).ext", "stem (2).ext", ... when it is taken ("x (1).tar.gz"):
// never over an existing file. Returns the path createNew gave; throws Error when no name
// can be had.
std::string reserveFileName(const std::string& folder, const std::string& suggested,
                            FileNames names, const CreateNewFile& createNew);

}  // namespace qv::browser_plugin
