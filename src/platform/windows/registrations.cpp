/*
 * Ties the Windows implementations to the service slots they fill. registrations returns named
 * steps that create nothing until they are run, while installBaseServices puts its object in at
 * once.
 */
#include "platform/windows/registrations.h"

#include <memory>

#include "platform/preferences/file_preference_store.h"
#include "platform/windows/bcrypt_random.h"
#include "platform/windows/device_info_source.h"
#include "platform/windows/known_folder_path_provider.h"
#include "platform/windows/win32_file_access.h"

namespace qv::platform::windows_platform {

std::vector<Registration> registrations() {
  return {
      {"device information",
       [](Services& s) { s.setDeviceInfoSource(std::make_unique<WindowsDeviceInfoSource>()); }},
      {"path provider",
       [](Services& s) {
         // The shell is asked when this step runs, not when the list is made, so a missing data
         // folder throws from the step.
         s.setPathProvider(
             std::make_unique<KnownFolderPathProvider>(KnownFolderPathProvider::fromSystem()));
       }},
      filePreferenceStoreRegistration([] { return std::make_unique<Win32FileAccess>(); }),
  };
}

void installBaseServices(Services& services) {
  services.setSecureRandom(std::make_unique<BcryptRandom>());
}

}  // namespace qv::platform::windows_platform
