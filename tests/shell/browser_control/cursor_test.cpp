/*
 * Checks getCursorByName against a full list of cursor names and a few strings that should fall
 * back to the arrow. The position of a name in the list is the number its cursor must have, so the
 * test fixes the order of graphics::MouseCursor as well as the lookup.
 */
#include <gtest/gtest.h>

#include "shell/browser_control/cursor.h"

namespace qv::shell {
namespace {

TEST(CursorByName, EveryNameOfTheTableGivesItsCursorAndAnythingElseTheArrow) {
  const char* names[] = {"none",
                         "basic",
                         "click",
                         "forbidden",
                         "wait",
                         "progress",
                         "contextMenu",
                         "help",
                         "text",
                         "verticalText",
                         "cell",
                         "precise",
                         "move",
                         "grab",
                         "grabbing",
                         "noDrop",
                         "alias",
                         "copy",
                         "disappearing",
                         "allScroll",
                         "resizeLeftRight",
                         "resizeUpDown",
                         "resizeUpLeftDownRight",
                         "resizeUpRightDownLeft",
                         "resizeUp",
                         "resizeDown",
                         "resizeLeft",
                         "resizeRight",
                         "resizeUpLeft",
                         "resizeUpRight",
                         "resizeDownLeft",
                         "resizeDownRight",
                         "resizeColumn",
                         "resizeRow",
                         "zoomIn",
                         "zoomOut"};
  // The index doubles as the expected enumerator, so a name dropped from the list would shift
  // those after it. With 36 names the indices run from 0 for "none" to 35 for "zoomOut".
  ASSERT_EQ(std::size(names), 36u);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(getCursorByName(names[i]), static_cast<graphics::MouseCursor>(i)) << names[i];
  }
  // Matching is exact: case, a trailing space and a bare prefix such as "resize" each lead to
  // basic.
  for (const char* other : {"", "pointer", "Text", "text ", "zoomout", "resize"}) {
    EXPECT_EQ(getCursorByName(other), graphics::MouseCursor::basic) << other;
  }
}

}  // namespace
}  // namespace qv::shell
