#include "shell/utils/json_encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::shell::json {
namespace {

TEST(JsonEncoder, EscapesExactlyAsSpecified) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Each byte that cannot be decoded gives its own U+FFFD: C0 AF gives two and F4 90 80 80, which
  // would lie above U+10FFFF, gives four. The NUL case passes a length, since a plain literal
  // would end before it.
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"/slash/", R"("/slash/")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x07\x0b\x0e\x1a\x1b\x1f", R"("\u0001\u0007\u000b\u000e\u001a\u001b\u001f")"},
      {" ~\x7f", "\" ~\x7f\""},
      {"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\""},
      {"\xEF\xBB\xBF", "\"\xEF\xBB\xBF\""},
      // WTF-8 lone surrogates, and a CESU-8 pair joined into its character.
      {"a\xED\xA0\xBD", R"("a\ud83d")"},
      {"\xED\xB8\x80z", R"("\ude00z")"},
      {"\xED\xA0\xBD\xED\xB8\x80", "\"\xF0\x9F\x98\x80\""},
      {"\xED\xB8\x80\xED\xA0\xBD", R"("\ude00\ud83d")"},
      // Bytes that are not UTF-8 become U+FFFD.
      {"\xFF", "\"\xEF\xBF\xBD\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.input), c.expected) << c.input;
}

TEST(JsonEncoder, EveryControlCharacter) {
  for (char32_t c = 0; c < 0x20; ++c) {
    std::string expected;
    switch (c) {
      case 0x08:
        expected = "\\b";
        break;
      case 0x09:
        expected = "\\t";
        break;
      case 0x0A:
        expected = "\\n";
        break;
      case 0x0C:
        expected = "\\f";
        break;
      case 0x0D:
        expected = "\\r";
        break;
      default: {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
        expected = buffer;
      }
    }
    // Built from a count and a character, so that 0 makes a string of one NUL and not an empty
    // one.
    EXPECT_EQ(quote(std::string(1, static_cast<char>(c))), "\"" + expected + "\"") << int(c);
    EXPECT_EQ(quote(std::u16string(1, static_cast<char16_t>(c))), "\"" + expected + "\"");
  }
}

TEST(JsonEncoder, Utf16TextWithUnpairedSurrogates) {
  struct Case {
    std::u16string input;
    std::string expected;
  };
  // Pairing goes from left to right. In DBFF DBFF DFFF the first unit has no partner and is
  // escaped, and the other two join into U+10FFFF, which is F4 8F BF BF in UTF-8. A low half
  // before a high half is no pair.
  const Case cases[] = {
      {u"PC-\u00e9", "\"PC-\xC3\xA9\""},
      {u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
      {std::u16string{u'a', char16_t(0xD83D)}, R"("a\ud83d")"},
      {std::u16string{char16_t(0xDE00), u'b'}, R"("\ude00b")"},
      {std::u16string{char16_t(0xDBFF), char16_t(0xDBFF), char16_t(0xDFFF)},
       "\"\\udbff\xF4\x8F\xBF\xBF\""},
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, R"("\udc00\ud800")"},
      {u"\"\\\n", R"("\"\\\n")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.input), c.expected);
}

TEST(JsonEncoder, Wtf8AndUtf16FormsOfTheSameNameEncodeAlike) {
  EXPECT_EQ(quote("x\xED\xA0\x80y"), quote(std::u16string{u'x', char16_t(0xD800), u'y'}));
}

}  // namespace
}  // namespace qv::shell::json
