#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::browser_plugin {

// Standard base64 with padding, strictly: any other character or a wrong length is a failure.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);
// The same into `out`, whose storage is reused (a frame's picture each time); false on failure,
// leaving `out` unspecified.
bool decodeBase64Into(std::string_view text, std::vector<std::uint8_t>& out);
// The padded form of bytes (frames recorded for tests and benchmarks).
std::string encodeBase64(const std::vector<std::uint8_t>& bytes);

}  // namespace qv::browser_plugin
