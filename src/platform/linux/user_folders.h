#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qv::platform::linux_platform {

// The user's home: `homeVariable` (HOME's value) when it is an absolute path, else the
// password database's entry for the real user; empty when neither names one. Never a shared
// folder such as /tmp, where others could plant or read the user's files.
std::filesystem::path homeFolder(const char* homeVariable);

// Why `folder` is not one this user alone may write into (missing, not a folder, another
// user's, writable by others), or nothing when it is.
std::optional<std::string> privateFolderFault(const std::filesystem::path& folder);

// Makes `folder` for this user alone (mode 0700), with any parents that are missing, and
// checks one that exists: it must be a folder of this user that no one else may write, and
// others lose any read access they had. Throws qv::Error naming the folder and the fault.
void ensurePrivateFolder(const std::filesystem::path& folder);

}  // namespace qv::platform::linux_platform
