/*
 * Checks that long text is cut to a byte limit without splitting a UTF-8 character, and that
 * titles are capped.
 */
#include "browser_plugin/common/text_limits.h"

#include <gtest/gtest.h>

namespace qv::browser_plugin {
namespace {

TEST(CutUtf8, CutsAtASequenceBoundaryAtOrBelowTheLimit) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  struct Case {
    std::string text;
    // Counted in bytes: "ab" and the euro sign make 5, so limits 4 and 3 both fall inside the sign
    // and leave "ab".
    std::size_t limit;
    std::string cut;
  } cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"", 0, ""},
      {"ab" + euro, 5, "ab" + euro},
      {"ab" + euro, 4, "ab"},
      {"ab" + euro, 3, "ab"},
      {euro + "x", 2, ""},
      {"a\xF0\x9F\x98\x80", 4, "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cutUtf8(c.text, c.limit), c.cut) << c.text << " at " << c.limit;
  }
}

TEST(CappedTitle, KeepsTheStartOfAHugeTitle) {
  const std::string huge(kMaxTitleBytes * 256, 'T');
  EXPECT_EQ(cappedTitle(huge), huge.substr(0, kMaxTitleBytes));
  EXPECT_EQ(cappedTitle("Home"), "Home");
}

}  // namespace
}  // namespace qv::browser_plugin
