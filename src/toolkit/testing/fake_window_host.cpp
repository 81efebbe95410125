#include "toolkit/testing/fake_window_host.h"

#include <algorithm>
#include <cmath>

namespace qv::testing {

graphics::Size SimpleTextMeasurer::measure(const std::string& text,
                                           const graphics::TextStyle& style, double maxWidth) {
  const double advance = style.size / 2;
  // Code points per line that fit; at least one so that every text makes progress.
  const double fit = std::floor(maxWidth / advance);
  const std::size_t perLine =
      std::isfinite(fit) ? static_cast<std::size_t>(std::max(1.0, fit)) : SIZE_MAX;

  // Words as code point counts, split at spaces.
  std::vector<std::size_t> words{0};
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    if (c == ' ') {
      words.push_back(0);
    } else {
      ++words.back();
    }
  }
  std::size_t lines = 1, line = 0, widest = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::size_t word = words[i];
    std::size_t needed = (i == 0 || line == 0) ? word : line + 1 + word;
    if (i > 0 && needed > perLine && line > 0) {
      widest = std::max(widest, line);
      ++lines;
      line = 0;
      needed = word;
    }
    while (needed > perLine) {  // a word longer than a line
      widest = perLine;
      ++lines;
      needed -= perLine;
    }
    line = needed;
  }
  widest = std::max(widest, line);
  return {static_cast<double>(widest) * advance, static_cast<double>(lines) * style.lineHeight};
}

}  // namespace qv::testing
