#pragma once

#include <cstdint>
#include <span>

namespace qv::platform {

// The operating system's cryptographically secure random source.
class SecureRandom {
 public:
  virtual ~SecureRandom() = default;

  // Fills every byte; throws qv::Error when the source cannot deliver.
  virtual void fill(std::span<std::uint8_t> bytes) = 0;
};

}  // namespace qv::platform
