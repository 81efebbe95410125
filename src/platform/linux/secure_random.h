#pragma once

#include "platform/secure_random.h"

namespace qv::platform::linux_platform {

// The kernel's random source through getrandom(2), which blocks only until the pool is
// first initialized.
class GetrandomSource final : public SecureRandom {
 public:
  void fill(std::span<std::uint8_t> bytes) override;
};

}  // namespace qv::platform::linux_platform
