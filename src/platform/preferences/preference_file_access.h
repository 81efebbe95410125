#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "toolkit/runtime/errors.h"

namespace qv::platform {

// A writer's temporary file is the file's name, this, and a part of its own.
inline constexpr const char* kTemporaryInfix = ".tmp-";

// A file larger than a read allows: no file this program wrote.
class FileTooLarge : public Error {
 public:
  FileTooLarge() : Error("File too large") {}
};

// The operating system's side of the preference store: whole-file reads and atomic
// replacement, nothing more, so that the store's rules are written once.
class PreferenceFileAccess {
 public:
  virtual ~PreferenceFileAccess() = default;

  // The whole file; absent when it does not exist. Throws qv::Error with the cause alone
  // (the caller names the file) when it exists but cannot be read or is not a regular file;
  // throws FileTooLarge when it holds more than maxSize bytes.
  virtual std::optional<std::string> read(const std::filesystem::path& path,
                                          std::size_t maxSize) const = 0;

  // Replaces the file with bytes so that a process killed at any moment leaves the old file
  // or the new one (and perhaps a temporary file named with kTemporaryInfix beside it), readable by
  // the current user only; creates the file's folder, also for that user only, when missing. Throws
  // qv::Error naming what failed.
  virtual void writeAtomically(const std::filesystem::path& path,
                               std::span<const std::uint8_t> bytes) const = 0;
};

}  // namespace qv::platform
