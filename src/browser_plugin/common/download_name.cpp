#include "browser_plugin/common/download_name.h"

#include "browser_plugin/common/text_limits.h"
#include "platform/windows_device_names.h"
#include "toolkit/channels/utf8_check.h"

namespace qv::browser_plugin {
namespace {

constexpr std::size_t kMaxNameBytes = 200;
// An extension longer than this is part of the name, not a type.
constexpr std::size_t kMaxExtensionBytes = 16;

// Control characters and the characters a name could use to show something else than it is.
bool hidden(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x061C || c == 0x180E ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

bool refusedByWindows(char32_t c) {
  return c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

}  // namespace

std::string plainFileName(const std::string& suggested, FileNames names) {
  auto cut = suggested.find_last_of("/\\");
  const std::string_view name = cut == std::string::npos
                                    ? std::string_view(suggested)
                                    : std::string_view(suggested).substr(cut + 1);
  std::string clean;
  for (std::size_t i = 0; i < name.size();) {
    const auto character = channels::utf8CharAt(name, i);
    if (character.length == 0) {  // ill-formed: not a character
      ++i;
      continue;
    }
    if (names == FileNames::windows && refusedByWindows(character.codePoint)) {
      clean += '_';
    } else if (!hidden(character.codePoint)) {
      clean += name.substr(i, character.length);
    }
    i += character.length;
  }
  // Leading dots would hide the file or climb out of the folder.
  auto first = clean.find_first_not_of(". ");
  clean = first == std::string::npos ? "" : clean.substr(first);
  while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.')) clean.pop_back();
  if (names == FileNames::windows && !clean.empty() && platform::isWindowsDeviceName(clean))
    clean.insert(0, "_");
  if (clean.size() > kMaxNameBytes) {
    const auto dot = clean.rfind('.');
    const std::string extension =
        dot != std::string::npos && clean.size() - dot <= kMaxExtensionBytes ? clean.substr(dot)
                                                                             : std::string();
    clean = cutUtf8(clean.substr(0, clean.size() - extension.size()),
                    kMaxNameBytes - extension.size()) +
            extension;
    // A cut that ends on a space or a dot: Windows would drop them, other systems hide nothing.
    while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.')) clean.pop_back();
  }
  return clean.empty() ? "download" : clean;
}

}  // namespace qv::browser_plugin
