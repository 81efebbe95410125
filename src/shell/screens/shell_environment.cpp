/*
 * Keeps one process-wide pointer to the environment, borrowed rather than owned, which get() hands
 * out by reference until install(nullptr) clears it.
 */
#include "shell/screens/shell_environment.h"

#include "toolkit/runtime/errors.h"

namespace qv::shell {
namespace {
const ShellEnvironment* installed = nullptr;
}  // namespace

void ShellEnvironment::install(const ShellEnvironment* environment) {
  installed = environment;
}

const ShellEnvironment& ShellEnvironment::get() {
  if (installed == nullptr) throw StateError("the shell environment is not installed");
  return *installed;
}

}  // namespace qv::shell
