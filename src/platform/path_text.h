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
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + string + literal.
  const std::string text = pathText(path);
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

}  // namespace qv::platform
