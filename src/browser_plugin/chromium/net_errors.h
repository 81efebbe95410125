#pragma once

#include <string_view>

#include "browser_plugin/common/web_error_status.h"

namespace qv::browser_plugin {

// The status for the engine's error text ("net::ERR_NAME_NOT_RESOLVED"); unknown for anything
// the table does not name.
WebErrorStatus webErrorStatusForNetError(std::string_view errorText);

}  // namespace qv::browser_plugin
