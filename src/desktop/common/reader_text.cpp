#include "desktop/common/reader_text.h"

#include <algorithm>

namespace qv::desktop {

std::string_view readerText(std::string_view utf8) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Past the Basic Multilingual Plane a character is a surrogate pair.
    const std::size_t taken = bytes == 4 ? 2 : 1;
    if (units + taken > kLongestReaderText) break;
    units += taken;
    at = std::min(utf8.size(), at + bytes);
  }
  return utf8.substr(0, at);
}

}  // namespace qv::desktop
