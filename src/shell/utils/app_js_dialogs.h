#pragma once

#include "toolkit/ui/element.h"

namespace qv::shell {

// The global key of the application's navigator: made on first use, kept for the process.
const ui::GlobalKey& appNavigatorKey();

}  // namespace qv::shell
