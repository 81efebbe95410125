/*
 * Checks the conversions between UTF-16 wide strings and UTF-8, in both directions and from single
 * code points, against units and bytes written out by hand. Ill-formed input is not an error here:
 * it turns into U+FFFD, and the text around it is kept. Strings are taken at their full length, so
 * a null inside one does not end it.
 */
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

namespace qv::platform::windows_platform {
namespace {

// One UTF-16 unit, which becomes the three bytes EF BF BD in UTF-8.
const std::wstring kReplacement(1, wchar_t(0xFFFD));

TEST(WideText, Utf16BecomesUtf8) {
  struct Case {
    const char* name;
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {"empty", L"", ""},
      {"ASCII", L"desk-42.corp.example", "desk-42.corp.example"},
      {"two-byte", L"caf\u00e9", "caf\xC3\xA9"},
      {"three-byte", L"\u6771\u4eac", "\xE6\x9D\xB1\xE4\xBA\xAC"},
      {"surrogate pair", std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)}, "a\xF0\x9F\x98\x80"},
      {"unpaired high surrogate", std::wstring{L'a', wchar_t(0xD83D), L'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {"unpaired low surrogate", std::wstring{wchar_t(0xDE00)}, "\xEF\xBF\xBD"},
      {"embedded null", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8FromWide(c.wide), c.utf8) << c.name;
    // The count has to include replacements as well: 'a', a lone high surrogate and 'b' make 1 + 3
    // + 1 = 5 bytes.
    EXPECT_EQ(utf8LengthOfWide(c.wide), c.utf8.size()) << c.name << ": counted, not converted";
  }
  // A high surrogate last, with nothing to pair with.
  EXPECT_EQ(utf8LengthOfWide(std::wstring{L'a', wchar_t(0xD83D)}), 4u);
}

TEST(WideText, Utf8BecomesUtf16AndIllFormedBytesBecomeReplacements) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"empty", "", L""},
      {"ASCII", "https://a.test/", L"https://a.test/"},
      {"two-byte", "caf\xC3\xA9", L"caf\u00e9"},
      {"four-byte", "\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
      {"embedded null", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"stray continuation",
       "a\x80"
       "b",
       L"a" + kReplacement + L"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << c.name;

  // Systems differ on one or two replacements for a cut sequence, never on keeping its bytes.
  const std::wstring cut = wideFromUtf8("a\xE6\x9D");
  // Without this check a result of just "a" would pass the search below, which also gives npos
  // when nothing follows the first unit.
  ASSERT_GE(cut.size(), 2u);
  EXPECT_EQ(cut.front(), L'a');
  EXPECT_EQ(cut.find_first_not_of(wchar_t(0xFFFD), 1), std::wstring::npos);
}

TEST(WideText, CodepointsBecomeUnitsAndImpossibleOnesReplacements) {
  EXPECT_EQ(wideFromCodepoint(U'A'), L"A");
  EXPECT_EQ(wideFromCodepoint(U'\uE5CD'), std::wstring(1, wchar_t(0xE5CD)));
  // Above U+FFFF a code point needs two units: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits
  // 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
  EXPECT_EQ(wideFromCodepoint(U'\U0001F600'), (std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
  // A surrogate is not a character by itself, and 0x110000 is one past the last code point,
  // 0x10FFFF.
  EXPECT_EQ(wideFromCodepoint(0xD800), kReplacement);
  EXPECT_EQ(wideFromCodepoint(0x110000), kReplacement);
  // The round trip loses nothing.
  EXPECT_EQ(utf8FromWide(wideFromCodepoint(U'\U0001F600')), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace qv::platform::windows_platform
