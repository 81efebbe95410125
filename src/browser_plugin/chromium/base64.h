#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::browser_plugin {

// Standard base64 with padding, strictly: any other character or a wrong length is a failure.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);
// The padded form of bytes (frames recorded for tests and benchmarks).
std::string encodeBase64(const std::vector<std::uint8_t>& bytes);

}  // namespace qv::browser_plugin
