#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::browser_plugin {

// The version number in the engine's own name for itself: "HeadlessChrome/156.0.8078.149"
// (its product) or "Chromium 156.0.8078.149" -> "156.0.8078.149"; absent when there is none.
std::optional<std::string> parseVersionOutput(std::string_view output);

}  // namespace qv::browser_plugin
