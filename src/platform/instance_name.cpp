/*
 * Derives a fixed-length name from the folder's path alone, without touching the disk.
 */
#include "platform/instance_name.h"

#include <cstdint>
#include <cstdio>

namespace qv::platform {

std::string instanceName(const std::filesystem::path& dataFolder) {
  // FNV-1a over the path's UTF-8 form.
  std::uint64_t hash = 14695981039346656037ull;
  // Normalising first gives "a/./b" and "a/b" the same name.
  for (char8_t c : dataFolder.lexically_normal().u8string()) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  // The prefix's 9 characters, 16 hex digits and the terminator take 26 bytes.
  char text[32];
  std::snprintf(text, sizeof text, "quorvane-%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace qv::platform
