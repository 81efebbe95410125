#pragma once

#include <cstdint>
#include <string>

namespace qv::browser_plugin {

// The plugin's global channel; each instance adds its own two below it.
inline constexpr char kGlobalChannel[] = "io.qzr.webview.win";

std::string instanceChannelName(std::int64_t textureId);
std::string eventsChannelName(std::int64_t textureId);

}  // namespace qv::browser_plugin
