#pragma once

#include <string>

namespace qv::platform::windows_platform {

// Hands an http or https address to the user's default browser. Anything else is refused
// before it reaches the shell, which would run it. Throws Error when refused or when the system
// cannot open it.
void openInDefaultBrowser(const std::string& url);

}  // namespace qv::platform::windows_platform
