/*
 * Holds one process-wide pointer to services it does not own, and a counter that caches compare to
 * notice a replacement. Removing the services with nullptr counts as an installation too.
 */
#include "shell/utils/shell_services.h"

#include "toolkit/runtime/errors.h"

namespace qv::shell {
namespace {

platform::Services* installed = nullptr;
std::uint64_t installations = 0;

}  // namespace

void ShellServices::install(platform::Services* services) {
  installed = services;
  ++installations;
}

platform::Services& ShellServices::get() {
  if (!installed) throw StateError("the platform services are not installed");
  return *installed;
}

std::uint64_t ShellServices::generation() {
  return installations;
}

}  // namespace qv::shell
