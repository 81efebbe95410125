/*
 * Translates a permission request into the shell's argument map, and the shell's reply back into a
 * decision.
 */
#include "browser_plugin/webview2/channels/permissions.h"

#include <array>

namespace qv::browser_plugin::webview2 {
namespace {

// Indexed by the numeric value of PermissionKind, so the order must follow that enum: an entry put
// in the middle would shift the names after it.
constexpr std::array<std::string_view, 13> kKindNames = {
    "unknown",         "microphone",   "camera",        "geolocation",
    "notifications",   "otherSensors", "clipboardRead", "multipleAutomaticDownloads",
    "fileReadWrite",   "autoplay",     "localFonts",    "midiSystemExclusiveMessages",
    "windowManagement"};

}  // namespace

std::string_view permissionKindName(PermissionKind kind) {
  auto index = static_cast<std::size_t>(kind);
  // A value past the table takes the first entry, "unknown".
  return index < kKindNames.size() ? kKindNames[index] : kKindNames[0];
}

channels::Value permissionArgument(const PermissionRequest& request) {
  return channels::Value::map({{"url", request.url},
                               {"kind", permissionKindName(request.kind)},
                               {"isUserInitiated", request.initiator == Initiator::user}});
}

PermissionDecision permissionDecisionFrom(const channels::Value& reply) {
  // Only these exact texts decide; a null reply or one of another type equals neither and falls
  // through to the default.
  if (reply == channels::Value("allow")) return PermissionDecision::allow;
  if (reply == channels::Value("deny")) return PermissionDecision::deny;
  return kUndecidedPermission;
}

}  // namespace qv::browser_plugin::webview2
