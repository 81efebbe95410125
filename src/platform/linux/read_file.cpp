/*
 * Reads a regular file into a string under a size limit and reports failed system calls as errno
 * values. The size is checked by fstat and again for each chunk, because a file can grow in
 * between.
 */
#include "platform/linux/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv::platform::linux_platform {

int readWholeFile(const std::filesystem::path& path, std::size_t maxSize, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  } else if (static_cast<std::uint64_t>(st.st_size) > maxSize) {
    error = EFBIG;
  }
  char buffer[8192];
  while (error == 0) {
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    if (n == 0) break;
    // With maxSize 10000, a first chunk of 8192 leaves room for 1808 more bytes; 1809 give EFBIG.
    if (out.size() + static_cast<std::size_t>(n) > maxSize) {
      error = EFBIG;
      break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (error != 0) out.clear();
  return error;
}

}  // namespace qv::platform::linux_platform
