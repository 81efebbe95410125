#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace qv::platform {

// The operating system's side of the preference store: whole-file reads and atomic
// replacement, nothing more, so that the store's rules are written once.
class PreferenceFileAccess {
 public:
  virtual ~PreferenceFileAccess() = default;

  // The whole file; absent when it does not exist. Throws qv::Error with the cause alone
  // (the caller names the file) when it exists but cannot be read, is not a regular file or
  // holds more than maxSize bytes.
  virtual std::optional<std::string> read(const std::filesystem::path& path,
                                          std::size_t maxSize) const = 0;

  // Replaces the file with bytes so that a process killed at any moment leaves the old file
  // or the new one, readable by the current user only; creates the file's folder, also
  // for that user only, when missing. Throws qv::Error naming what failed.
  virtual void writeAtomically(const std::filesystem::path& path,
                               std::span<const std::uint8_t> bytes) const = 0;
};

}  // namespace qv::platform
