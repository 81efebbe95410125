// What of a text a screen reader is given: at most so many UTF-16 units, at a whole character.

#include <gtest/gtest.h>

#include <string>

#include "desktop/common/reader_text.h"

namespace qv::desktop {
namespace {

// UTF-16 units of valid UTF-8.
std::size_t utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

TEST(ReaderText, LongTextsAreCutAtAWholeCharacter) {
  const std::string emoji = "\xf0\x9f\x98\x80";  // two UTF-16 units
  const std::string accent = "\xc3\xa9";         // one unit in two bytes
  const std::size_t most = kLongestReaderText;
  std::string pairs;
  for (std::size_t i = 0; i < most; ++i) pairs += emoji;
  struct Case {
    const char* why;
    std::string text;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"short", "Retry", 5},
      {"empty", "", 0},
      {"exactly the longest", std::string(most, 'x'), most},
      {"far longer", std::string(10 * most, 'x'), most},
      {"a pair across the cut", std::string(most - 1, 'x') + emoji, most - 1},
      {"a pair just within", std::string(most - 2, 'x') + emoji + "x", most + 2},
      {"pairs up to the cut", pairs, 2 * most},
      {"two-byte characters",
       [&] {
         std::string s;
         for (std::size_t i = 0; i <= most; ++i) s += accent;
         return s;
       }(),
       2 * most},
  };
  for (const Case& c : cases) {
    const std::string_view cut = readerText(c.text);
    EXPECT_EQ(cut.data(), c.text.data()) << c.why;
    EXPECT_EQ(cut.size(), c.bytes) << c.why;
    EXPECT_LE(utf16Units(cut), most) << c.why;
  }
}

TEST(ReaderText, BytesThatAreNotUtf8AreCutWithinTheText) {
  // A lead byte with nothing after it, and lone continuation bytes.
  for (const std::string& text : {std::string("x\xf0"), std::string(3 * kLongestReaderText, '\x80'),
                                  std::string(kLongestReaderText, 'x') + "\xe2"}) {
    const std::string_view cut = readerText(text);
    EXPECT_LE(cut.size(), text.size());
    EXPECT_LE(cut.size(), 4 * kLongestReaderText);
  }
  EXPECT_EQ(readerText("x\xf0").size(), 2u) << "a cut-off character is kept as what it is";
}

}  // namespace
}  // namespace qv::desktop
