/*
 * Builds channel names from a texture id: 7 gives the global name plus "/7" and "/7/events".
 */
#include "protocol/channel_names.h"

namespace qv::protocol {

std::string instanceChannelName(std::int64_t textureId) {
  return std::string(kGlobalChannel) + "/" + std::to_string(textureId);
}

std::string eventsChannelName(std::int64_t textureId) {
  return instanceChannelName(textureId) + "/events";
}

}  // namespace qv::protocol
