#pragma once

#include <string>

namespace qv::desktop {

// Hands an http(s) address to the desktop's default browser (the desktop portal, or
// xdg-open, as Qt finds them). False when the address does not parse or nothing took it.
bool openInDefaultBrowser(const std::string& url);

}  // namespace qv::desktop
