/*
 * Builds channel names from the texture id: 7 gives "io.qzr.webview.win/7" and
 * "io.qzr.webview.win/7/events".
 */
#include "browser_plugin/common/channel_names.h"

namespace qv::browser_plugin {

std::string instanceChannelName(std::int64_t textureId) {
  return std::string(kGlobalChannel) + "/" + std::to_string(textureId);
}

std::string eventsChannelName(std::int64_t textureId) {
  return instanceChannelName(textureId) + "/events";
}

}  // namespace qv::browser_plugin
