#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/runtime/pending.h"

namespace qv::platform {

// What the shell uses of the computer's system information.
struct DeviceInfo {
  // The computer's fully qualified DNS name; empty when it cannot be had.
  std::string computerName;
  // The operating system's product name; empty when the system does not name itself.
  std::string productName;

  bool operator==(const DeviceInfo&) const = default;
};

class DeviceInfoSource {
 public:
  virtual ~DeviceInfoSource() = default;

  // Reads the system information; fails as a whole when it cannot be read.
  virtual runtime::Pending<DeviceInfo> query() = 0;
};

// Windows keeps "Windows 10" in the registry's product name on Windows 11, whose builds
// start at 22000: every "10" becomes "11" from that build on.
std::string windowsProductName(std::string_view registryProductName, std::uint32_t buildNumber);

}  // namespace qv::platform
