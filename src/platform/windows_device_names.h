#pragma once

#include <string_view>

namespace qv::platform {

// Whether a file name (UTF-8) names one of Windows' devices in every folder: CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 (also with the superscript digits ¹²³),
// in any case, with any extension and with spaces before it ("con .txt"). Plain text, so that
// both systems judge names alike.
inline bool isWindowsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  auto is = [&](std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (upper(text[i]) != word[i]) return false;
    }
    return true;
  };
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (is(stem, device)) return true;
  }
  if (stem.size() < 4 || (!is(stem.substr(0, 3), "COM") && !is(stem.substr(0, 3), "LPT"))) {
    return false;
  }
  const std::string_view number = stem.substr(3);
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace qv::platform
