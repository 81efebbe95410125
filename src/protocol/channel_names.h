#pragma once

#include <cstdint>
#include <string>

namespace qv::protocol {

// The plugin's global channel; each instance adds its own two below it.
inline constexpr char kGlobalChannel[] = "io.qzr.webview.win";

// The global channel, "/" and the texture id.
std::string instanceChannelName(std::int64_t textureId);
// The instance's channel and "/events".
std::string eventsChannelName(std::int64_t textureId);

}  // namespace qv::protocol
