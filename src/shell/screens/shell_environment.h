#pragma once

#include "platform/connectivity.h"
#include "toolkit/channels/messenger.h"

namespace qv::shell {

// The outside pieces the screen and the browser host talk to, handed over once at start-up
// (tests hand over fakes).
struct ShellEnvironment {
  // The shell's side of the browser channels.
  channels::Endpoint* browserChannels = nullptr;
  platform::ConnectivitySource* connectivity = nullptr;

  // environment must outlive its installation; nullptr removes it.
  static void install(const ShellEnvironment* environment);
  // Throws StateError when nothing is installed.
  static const ShellEnvironment& get();
};

}  // namespace qv::shell
