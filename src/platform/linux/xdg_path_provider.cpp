/*
 * Settles the data folder once, in the constructor, from an environment lookup passed in as a
 * function; the process environment is one such lookup. No folder is created here.
 */
#include "platform/linux/xdg_path_provider.h"

#include <cstdlib>

#include "platform/linux/user_folders.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform::linux_platform {
namespace {

bool usable(const char* value) {
  return value && *value && value[0] == '/';
}

}  // namespace

XdgPathProvider::XdgPathProvider(const Environment& environment) {
  // A value such as "data/x" is passed over, and HOME=/home/u then gives
  // /home/u/.local/share/quorvane.
  if (const char* data = environment("XDG_DATA_HOME"); usable(data)) {
    folder_ = std::filesystem::path(data) / kAppFolderName;
    return;
  }
  const std::filesystem::path home = homeFolder(environment("HOME"));
  if (home.empty()) {
    throw Error("no per-user data folder: XDG_DATA_HOME and HOME are unset");
  }
  folder_ = home / ".local" / "share" / kAppFolderName;
}

XdgPathProvider XdgPathProvider::fromProcess() {
  return XdgPathProvider([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace qv::platform::linux_platform
