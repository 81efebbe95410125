#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/device_info.h"
#include "toolkit/runtime/pending.h"

namespace qv::shell {

// The device's display name for the page, resolved once per process.
class NativeDeviceInfo {
 public:
  static constexpr std::string_view kFallbackName = "Windows PC";

  // Every caller shares one resolution, including callers that arrive while it runs.
  // Never fails.
  static runtime::Pending<std::string> getDisplayName();

  // Module-private steps, public for their tests.
  // Trims Unicode white space; an empty result is absent.
  static std::optional<std::string> _clean(std::string_view text);
  // The trimmed computer name, else the trimmed product name, else the fallback.
  static std::string _windowsName(const platform::DeviceInfo& record);

 private:
  static runtime::Pending<std::string> _resolveDisplayName();
};

}  // namespace qv::shell
