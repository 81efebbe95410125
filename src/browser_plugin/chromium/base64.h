#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::browser_plugin {

// Standard base64 with padding, strictly: any other character or a wrong length is a failure.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace qv::browser_plugin
