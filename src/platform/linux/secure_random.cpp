/*
 * Fills a buffer with random bytes from the kernel, completely or not at all without an exception.
 */
#include "platform/linux/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "toolkit/runtime/errors.h"

namespace qv::platform::linux_platform {

void GetrandomSource::fill(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto n = ::getrandom(bytes.data(), bytes.size(), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(std::string("The system's random source failed: ") + std::strerror(errno));
    }
    // getrandom may deliver fewer bytes than asked when a signal interrupts a large request.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

}  // namespace qv::platform::linux_platform
