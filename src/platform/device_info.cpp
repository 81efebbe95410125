/*
 * Corrects the product name by build number: "Windows 10 Pro" becomes "Windows 11 Pro" at build
 * 22000 and stays as it is at 21999.
 */
#include "platform/device_info.h"

namespace qv::platform {

std::string windowsProductName(std::string_view registryProductName, std::uint32_t buildNumber) {
  std::string name(registryProductName);
  if (buildNumber < 22000) return name;
  for (std::size_t at = name.find("10"); at != std::string::npos; at = name.find("10", at + 2)) {
    name[at + 1] = '1';
  }
  return name;
}

}  // namespace qv::platform
