#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/device_info.h"
#include "platform/off_loop.h"

namespace qv::platform::windows_platform {

// Where the system information comes from; tests replace each part.
struct SystemInfoAccess {
  // GetComputerNameExW for the DNS fully qualified name; empty when the call fails.
  std::function<std::wstring()> computerName;
  // The registry's product name; absent when the value is missing. Throws qv::Error when
  // the registry cannot be read.
  std::function<std::optional<std::wstring>()> registryProductName;
  // The build number RtlGetVersion reports. Throws qv::Error when it cannot be had.
  std::function<std::uint32_t()> buildNumber;

  static SystemInfoAccess system();
};

std::wstring dnsFullyQualifiedComputerName();
std::optional<std::wstring> readRegistryProductName();
std::uint32_t rtlBuildNumber();

// Blocking read; fails as a whole when the product name or the build cannot be read.
DeviceInfo readDeviceInfo(const SystemInfoAccess& access);

// Runs each query off the UI thread (the name may come from the network's name service)
// and completes it on the UI loop, which must outlive this object.
class WindowsDeviceInfoSource final : public DeviceInfoSource {
 public:
  explicit WindowsDeviceInfoSource(SystemInfoAccess access = SystemInfoAccess::system());

  runtime::Pending<DeviceInfo> query() override;

 private:
  SystemInfoAccess access_;
  OffLoopWork work_;
};

}  // namespace qv::platform::windows_platform
