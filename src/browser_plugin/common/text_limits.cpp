/*
 * Shortens text in place to the length of the prefix that utf8Prefix finds.
 */
#include "browser_plugin/common/text_limits.h"

#include "toolkit/channels/utf8_check.h"

namespace qv::browser_plugin {

std::string cutUtf8(std::string text, std::size_t limit) {
  text.resize(channels::utf8Prefix(text, limit).size());
  return text;
}

}  // namespace qv::browser_plugin
