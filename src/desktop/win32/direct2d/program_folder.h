#pragma once

#include <filesystem>

namespace qv::direct2d {

// The folder of the running exe, where the program's fonts are shipped.
std::filesystem::path programFolder();

}  // namespace qv::direct2d
