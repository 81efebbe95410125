#pragma once

#include <string>
#include <string_view>

#include "toolkit/runtime/pending.h"

namespace qv::shell {

// The script the browser runs at the creation of every document. It defines
// window.__VELMORA_NATIVE__ (device identifier, display name, platform, native-shell
// marker), but only in documents whose location is http or https on an allowed host:
// the script also runs in other sites' pages and frames, which must not learn the
// identifier or the computer's name.
class NativeShellBridge {
 public:
  // Never fails.
  static runtime::Pending<std::string> buildInjectionScript(std::string deviceId);

  // The object's compact JSON text, members in their fixed order.
  static std::string objectJson(std::string_view deviceId, std::string_view deviceName);
  // The script for a known device name.
  static std::string scriptFor(std::string_view deviceId, std::string_view deviceName);
};

}  // namespace qv::shell
