#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace qv::platform::linux_platform {

// Reads a whole regular file of at most maxSize bytes into out. Returns 0, or the errno
// value of the failure: ENOENT when it does not exist, EISDIR or EINVAL when it is not a
// regular file, EFBIG when it is larger than maxSize.
int readWholeFile(const std::filesystem::path& path, std::size_t maxSize, std::string& out);

}  // namespace qv::platform::linux_platform
