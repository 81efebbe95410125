#pragma once

// Permission requests as the shell sees them in "permissionRequested": the argument is a map
// of "url" (text), "kind" (text, below) and "isUserInitiated" (boolean). The shell may answer
// "allow" or "deny"; any other answer, none, or a failed call leaves the decision to the
// plugin, which denies: nothing of the page is meant to reach the camera, microphone,
// location or the like.

#include <string_view>

#include "browser_plugin/webview2/channels/browser_instance.h"
#include "toolkit/channels/value.h"

namespace qv::browser_plugin::webview2 {

inline constexpr PermissionDecision kUndecidedPermission = PermissionDecision::deny;

// "camera", "geolocation", ...; "unknown" for a kind outside the table.
std::string_view permissionKindName(PermissionKind kind);

channels::Value permissionArgument(const PermissionRequest& request);

PermissionDecision permissionDecisionFrom(const channels::Value& reply);

}  // namespace qv::browser_plugin::webview2
