#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_info.h"
#include "platform/off_loop.h"

namespace qv::platform::linux_platform {

// Where the system information comes from; tests replace each part.
struct SystemInfoAccess {
  // The kernel's host name; empty when it cannot be had.
  std::function<std::string()> hostName;
  // The canonical name of a host name (name resolution, which may block); empty when
  // it cannot be had.
  std::function<std::string(const std::string&)> canonicalName;
  // The release file, then its fallback, read only when the first does not exist.
  std::vector<std::filesystem::path> osReleaseFiles;

  static SystemInfoAccess system();
};

std::string kernelHostName();
std::string canonicalHostName(const std::string& hostName);

// The value of key in os-release text (shell-style assignments); absent when unset.
std::optional<std::string> osReleaseValue(std::string_view text, std::string_view key);

// Blocking read of the system information; throws qv::Error when the release file cannot
// be read.
DeviceInfo readDeviceInfo(const SystemInfoAccess& access);

// Runs each query off the UI thread, since name resolution may wait on the network. The UI
// loop must outlive this object, which waits for its queries when destroyed.
class LinuxDeviceInfoSource final : public DeviceInfoSource {
 public:
  explicit LinuxDeviceInfoSource(SystemInfoAccess access = SystemInfoAccess::system());

  runtime::Pending<DeviceInfo> query() override;

 private:
  SystemInfoAccess access_;
  OffLoopWork work_;
};

}  // namespace qv::platform::linux_platform
