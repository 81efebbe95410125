#include "platform/linux/xdg_path_provider.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "toolkit/runtime/errors.h"

namespace qv::platform::linux_platform {
namespace {

std::filesystem::path homeOfUser() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir) {
    return {};
  }
  return found->pw_dir;
}

bool usable(const char* value) {
  return value && *value && value[0] == '/';
}

}  // namespace

XdgPathProvider::XdgPathProvider(const Environment& environment) {
  if (const char* data = environment("XDG_DATA_HOME"); usable(data)) {
    folder_ = std::filesystem::path(data) / kAppFolderName;
    return;
  }
  std::filesystem::path home;
  if (const char* value = environment("HOME"); usable(value)) {
    home = value;
  } else {
    home = homeOfUser();
  }
  if (home.empty() || !home.is_absolute()) {
    throw Error("no per-user data folder: XDG_DATA_HOME and HOME are unset");
  }
  folder_ = home / ".local" / "share" / kAppFolderName;
}

XdgPathProvider XdgPathProvider::fromProcess() {
  return XdgPathProvider([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace qv::platform::linux_platform
