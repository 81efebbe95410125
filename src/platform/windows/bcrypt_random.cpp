/*
 * Fills the caller's buffer with random bytes from the system generator, chunk by chunk, and
 * throws Error at the first chunk that fails.
 */
#include "platform/windows/bcrypt_random.h"

// windows.h before bcrypt.h, which needs its types.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {

void BcryptRandom::fill(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // The API takes a 32-bit length, so a span of 5 GiB is filled in five calls of 1 GiB.
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const NTSTATUS status =
        BCryptGenRandom(nullptr, bytes.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
      throw Error(std::string("The system's random source failed: status ") + code);
    }
    bytes = bytes.subspan(chunk);
  }
}

}  // namespace qv::platform::windows_platform
