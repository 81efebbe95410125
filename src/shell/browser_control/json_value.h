#pragma once

#include <cstddef>
#include <string_view>

#include "toolkit/channels/value.h"

namespace qv::shell {

// Deeper JSON than this is refused rather than risking the stack on a hostile page.
inline constexpr std::size_t kMaxJsonDepth = 256;

// One JSON document as a channel value: null is absent, integers that fit 64 bits stay
// integers, other numbers become doubles, objects keep their key order. Throws qv::Error
// naming the offset for anything that is not exactly one JSON document.
channels::Value decodeJson(std::string_view text);

}  // namespace qv::shell
