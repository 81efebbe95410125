#pragma once

#include <filesystem>
#include <string>

namespace qv::platform {

// A path in UTF-8 for messages, whatever the system's own encoding of paths.
inline std::string pathText(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The path in double quotes, as messages name files.
inline std::string quotedPath(const std::filesystem::path& path) {
  return "\"" + pathText(path) + "\"";
}

}  // namespace qv::platform
