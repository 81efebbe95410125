#pragma once

#include <string>

namespace qv::browser_plugin {

// The name a server or page suggests reduced to a plain file name, on every system: the last
// path component, without control characters and without the characters that show nothing
// or turn the text around (bidirectional overrides and isolates, zero-width characters, soft
// hyphens), so that "report\u202Efdp.exe" cannot pass for a PDF; never empty, "." or ".."
// ("download" then); at most 200 bytes, cut at a character and keeping its extension.
std::string plainFileName(const std::string& suggested);

}  // namespace qv::browser_plugin
