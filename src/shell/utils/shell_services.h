#pragma once

#include <cstdint>

#include "platform/services.h"

namespace qv::shell {

// The platform services the shell's utilities use, handed over once at start-up (tests
// hand over fakes). Values cached per process belong to the services they were made from:
// installing other services starts them afresh.
class ShellServices {
 public:
  // services must outlive its installation; nullptr removes it.
  static void install(platform::Services* services);
  // Throws StateError when none are installed.
  static platform::Services& get();
  // Changes with every installation.
  static std::uint64_t generation();
};

}  // namespace qv::shell
