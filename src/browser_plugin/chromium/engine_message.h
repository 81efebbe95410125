#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace qv::browser_plugin {

using json = nlohmann::json;

// Deeper nesting than this is refused before parsing.
inline constexpr int kMaxJsonDepth = 64;

// One message of the engine, parsed where it was read, off the UI thread: a page's web message
// of many megabytes would otherwise hold the UI thread while it is parsed.
struct EngineMessage {
  json value;        // a JSON object, or null when the text was not one
  std::string head;  // the text's beginning, for the log
};

// Parses one engine message strictly: JSON, an object, not nested too deep. Null on failure.
json parseEngineMessage(std::string_view text);
EngineMessage readEngineMessage(std::string_view text);

}  // namespace qv::browser_plugin
