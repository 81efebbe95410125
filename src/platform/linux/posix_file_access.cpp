/*
 * Reads a file whole and replaces it atomically, turning errno values into exceptions. A write
 * prepares the folder, fills a uniquely named temporary file beside the target and renames it into
 * place. Descriptors are owned by Fd, and a failure up to and including the rename removes the
 * temporary file before the exception travels on.
 */
#include "platform/linux/posix_file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/linux/read_file.h"
#include "platform/path_text.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform::linux_platform {
namespace {

// Takes the error number as a parameter because building the message may itself change errno.
Error systemError(const std::string& what, const std::filesystem::path& path, int error) {
  return Error(what + " " + quotedPath(path) + ": " + std::strerror(error));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Leaves -1 behind so the destructor does not close the number a second time, when it might
  // already belong to another file.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const auto n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw systemError("Cannot write", path, errno);
    }
    // A write may accept only part: if 4096 of 10000 bytes are taken, the next round offers the
    // other 5904.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

void ensureFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  // An error here is ignored because the mkdir below then fails and reports the cause. Only the
  // last folder gets mode 0700, and one that already exists keeps its mode.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw systemError("Cannot create the folder", folder, errno);
  }
}

}  // namespace

std::optional<std::string> PosixFileAccess::read(const std::filesystem::path& path,
                                                 std::size_t maxSize) const {
  std::string bytes;
  const int error = readWholeFile(path, maxSize, bytes);
  if (error == ENOENT) return std::nullopt;
  if (error == EFBIG) throw FileTooLarge();
  if (error != 0) throw Error(std::strerror(error));
  return bytes;
}

void PosixFileAccess::writeAtomically(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes) const {
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  ensureFolder(folder);

  // Same folder as the target, because rename cannot cross file systems. mkostemp replaces the X
  // characters in place, so the real name is known only after the call.
  std::string pattern = (folder / (path.filename().string() + kTemporaryInfix + "XXXXXX")).string();
  Fd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) throw systemError("Cannot create a temporary file in", folder, errno);
  const std::filesystem::path temporary = pattern;
  try {
    if (::fchmod(fd.get(), 0600) != 0)
      throw systemError("Cannot set the mode of", temporary, errno);
    writeAll(fd.get(), bytes, temporary);
    // Flushed before the rename, or a power loss could leave the final name on a file whose data
    // never reached the disk.
    if (::fsync(fd.get()) != 0) throw systemError("Cannot flush", temporary, errno);
    if (::close(fd.release()) != 0) throw systemError("Cannot close", temporary, errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      throw systemError("Cannot replace", path, errno);
    }
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is durable only once the folder itself is flushed.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The new content is already in place here, so this exception does not mean the old file was
  // kept.
  if (dir.get() < 0 || ::fsync(dir.get()) != 0) throw systemError("Cannot flush", folder, errno);
}

}  // namespace qv::platform::linux_platform
