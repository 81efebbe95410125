/*
 * Connects the Linux implementations to the shared Services object. registrations() returns steps
 * whose lambdas build their objects only when called, while installBaseServices() sets the random
 * source at once.
 */
#include "platform/linux/registrations.h"

#include <memory>

#include "platform/linux/device_info_source.h"
#include "platform/linux/posix_file_access.h"
#include "platform/linux/secure_random.h"
#include "platform/linux/xdg_path_provider.h"
#include "platform/preferences/file_preference_store.h"

namespace qv::platform::linux_platform {

std::vector<Registration> registrations() {
  return {
      {"device information",
       [](Services& s) { s.setDeviceInfoSource(std::make_unique<LinuxDeviceInfoSource>()); }},
      {"path provider",
       [](Services& s) {
         // fromProcess() runs when this step is carried out, not when the list is made.
         s.setPathProvider(std::make_unique<XdgPathProvider>(XdgPathProvider::fromProcess()));
       }},
      filePreferenceStoreRegistration([] { return std::make_unique<PosixFileAccess>(); }),
  };
}

void installBaseServices(Services& services) {
  services.setSecureRandom(std::make_unique<GetrandomSource>());
}

}  // namespace qv::platform::linux_platform
