#pragma once

#include <string>
#include <string_view>

namespace qv::platform::windows_platform {

// UTF-16 from Windows to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view text);

}  // namespace qv::platform::windows_platform
