/*
 * Settles whether this start goes on: it claims the profile's lock or, if that is held, asks the
 * holder to come forward and returns an exit status.
 */
#include "app/linux/one_instance.h"

#include <chrono>
#include <cstdlib>

#include "platform/instance_name.h"
#include "toolkit/runtime/log.h"

namespace qv::app {

std::variant<std::unique_ptr<platform::linux_platform::SingleInstance>, int> claimProfile(
    const DataFolder& data) {
  using platform::linux_platform::SingleInstance;
  constexpr auto kPatience = std::chrono::seconds(10);
  if (!data.fault.empty()) {
    runtime::log("no single-instance lock: ", data.fault);
    // A null instance, unlike a status, lets the start go on, only without a lock; the catch below
    // does the same.
    return std::unique_ptr<SingleInstance>();
  }
  try {
    const auto folder = SingleInstance::lockFolder(std::getenv("XDG_RUNTIME_DIR"), data.path);
    const auto name = platform::instanceName(data.path);
    // The claim comes first, so another program is asked only when the profile is already held.
    if (auto held = SingleInstance::claim(folder, name)) return held;
    if (SingleInstance::askToActivate(folder, name, kPatience)) {
      runtime::logLine("already running: the open window was brought to the front");
      return 0;
    }
    runtime::logLine("another program holds this profile and does not answer");
    return 1;
  } catch (const std::exception& e) {
    runtime::log("no single-instance lock: ", e.what());
    return std::unique_ptr<SingleInstance>();
  }
}

}  // namespace qv::app
