#pragma once

#include <string>

namespace qv::browser_plugin {

// The name a server or page suggests reduced to a plain file name, on every system: the last
// path component, without control characters and without the characters that show nothing
// or turn the text around (bidirectional overrides and isolates, zero-width characters, soft
// hyphens), so that "report\u202Efdp.exe" cannot pass for a PDF; never empty, "." or ".."
// ("download" then); at most 200 bytes, cut at a character and keeping its extension.
// Windows names besides never hold the characters Windows refuses (<>:"|?*, which become
// "_"; a ':' would name a stream of another file) and never are a device ("CON", "com1.txt":
// "_" goes in front).
enum class FileNames { posix, windows };
#ifdef _WIN32
inline constexpr FileNames kThisSystemsFileNames = FileNames::windows;
#else
inline constexpr FileNames kThisSystemsFileNames = FileNames::posix;
#endif
std::string plainFileName(const std::string& suggested, FileNames names = kThisSystemsFileNames);

}  // namespace qv::browser_plugin
