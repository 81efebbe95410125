#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

namespace qv::platform::windows_platform {
namespace {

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
  for (const auto& c : cases) EXPECT_EQ(utf8FromWide(c.wide), c.utf8) << c.name;
}

}  // namespace
}  // namespace qv::platform::windows_platform
