#include "shell/utils/native_shell_bridge.h"

#include "shell/utils/json_encoder.h"
#include "shell/utils/native_device_info.h"
#include "shell/utils/url_policy.h"

namespace qv::shell {
namespace {

// Returns early unless the document is an https document on one of the service's own hosts:
// an http load can be caused by anyone on the network path. Only `===` on the location's own
// values is used, because a page can replace built-ins such as Array.prototype.indexOf before
// the script runs in an existing document. Browsers give location.hostname in lower case.
std::string locationGuard() {
  std::string hosts;
  for (const auto& host : UrlPolicy::allowedHosts()) {
    if (!hosts.empty()) hosts += " &&\n       ";
    hosts += "location.hostname !== ";
    json::appendString(hosts, host);
  }
  return "  var location = window.location;\n"
         "  if (location.protocol !== \"https:\" ||\n"
         "      (" +
         hosts +
         ")) {\n"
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
