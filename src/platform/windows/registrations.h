#pragma once

#include <vector>

#include "platform/services.h"

namespace qv::platform::windows_platform {

// The start-up registrations of the Windows implementations, in their order: device
// information, path provider, preference store (a file in the path provider's folder).
std::vector<Registration> registrations();

// Installs what the shell needs beyond the registered services (the secure random
// source); cannot fail.
void installBaseServices(Services& services);

}  // namespace qv::platform::windows_platform
