#include "shell/utils/native_shell_bridge.h"

#include "shell/utils/json_encoder.h"
#include "shell/utils/native_device_info.h"
#include "shell/utils/url_policy.h"

namespace qv::shell {
namespace {

// Returns early unless the document is on one of the service's own hosts. Browsers give
// location.hostname in lower case, so it is compared as is.
std::string locationGuard() {
  std::string hosts = "[";
  for (const auto& host : UrlPolicy::allowedHosts()) {
    if (hosts.size() > 1) hosts += ',';
    json::appendString(hosts, host);
  }
  hosts += ']';
  return "  var location = window.location;\n"
         "  if ((location.protocol !== \"https:\" && location.protocol !== \"http:\") ||\n"
         "      " +
         hosts +
         ".indexOf(location.hostname) === -1) {\n"
         "    return;\n"
         "  }\n";
}

}  // namespace

runtime::Pending<std::string> NativeShellBridge::buildInjectionScript(std::string deviceId) {
  auto deviceName = co_await NativeDeviceInfo::getDisplayName();
  co_return scriptFor(deviceId, deviceName);
}

std::string NativeShellBridge::objectJson(std::string_view deviceId, std::string_view deviceName) {
  std::string out = "{\"deviceId\":";
  json::appendString(out, deviceId);
  out += ",\"deviceName\":";
  json::appendString(out, deviceName);
  out += ",\"platform\":\"windows\",\"isNativeShell\":true}";
  return out;
}

std::string NativeShellBridge::scriptFor(std::string_view deviceId, std::string_view deviceName) {
  static const std::string guard = locationGuard();
  return "(function () {\n" + guard +
         "  window.__VELMORA_NATIVE__ = " + objectJson(deviceId, deviceName) + ";\n})();\n";
}

}  // namespace qv::shell
