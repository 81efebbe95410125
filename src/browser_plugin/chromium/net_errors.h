#pragma once

#include <string_view>

#include "protocol/wire_enums.h"

namespace qv::browser_plugin {

// The status for the engine's error text ("net::ERR_NAME_NOT_RESOLVED"); unknown for anything
// the table does not name.
protocol::WebErrorStatus webErrorStatusForNetError(std::string_view errorText);

}  // namespace qv::browser_plugin
