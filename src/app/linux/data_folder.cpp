/*
 * Finds the user's data folder and restricts it, handing a failure back as text rather than an
 * exception so that start-up can go on.
 */
#include "app/linux/data_folder.h"

#include <exception>

#include "platform/linux/user_folders.h"
#include "platform/linux/xdg_path_provider.h"

namespace qv::app {

DataFolder privateDataFolder() {
  DataFolder folder;
  try {
    folder.path = platform::linux_platform::XdgPathProvider::fromProcess().userDataFolder();
    platform::linux_platform::ensurePrivateFolder(folder.path);
  } catch (const std::exception& e) {
    // The path may already be set here, so callers test the fault, not the path.
    folder.fault = e.what();
  }
  return folder;
}

}  // namespace qv::app
