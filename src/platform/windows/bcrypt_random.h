#pragma once

#include "platform/secure_random.h"

namespace qv::platform::windows_platform {

// The system's preferred random generator through BCryptGenRandom.
class BcryptRandom final : public SecureRandom {
 public:
  void fill(std::span<std::uint8_t> bytes) override;
};

}  // namespace qv::platform::windows_platform
