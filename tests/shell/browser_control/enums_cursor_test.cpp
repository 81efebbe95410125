/*
 * Pins the numbers, texts and index conversions of the browser enumerations, and the lookup of
 * cursors by name. Wire numbers and indices are separate schemes here: the first are what an
 * enumerator is sent as, the second are positions received from outside and turned back into an
 * enumerator. Received indices may be out of range, so those conversions return an optional, while
 * the cursor lookup falls back to basic.
 */
#include <gtest/gtest.h>

#include "shell/browser_control/cursor.h"
#include "shell/browser_control/enums.h"

namespace qv::shell {
namespace {

// The numbers are not plain positions: up is 4 although down is 1, and update follows with 5.
// Renumbering an enumerator changes the messages sent to the plugin.
TEST(BrowserEnums, WireNumbers) {
  EXPECT_EQ(wireNumber(PointerButton::none), 0);
  EXPECT_EQ(wireNumber(PointerButton::primary), 1);
  EXPECT_EQ(wireNumber(PointerButton::secondary), 2);
  EXPECT_EQ(wireNumber(PointerButton::tertiary), 3);
  EXPECT_EQ(wireNumber(WebviewPointerEventKind::down), 1);
  EXPECT_EQ(wireNumber(WebviewPointerEventKind::up), 4);
  EXPECT_EQ(wireNumber(WebviewPointerEventKind::update), 5);
}

// The text is the type name, a dot and the enumerator name.
TEST(BrowserEnums, TextForms) {
  EXPECT_EQ(toString(PointerButton::primary), "PointerButton.primary");
  EXPECT_EQ(toString(WebviewPointerEventKind::update), "WebviewPointerEventKind.update");
  EXPECT_EQ(toString(LoadingState::navigationCompleted), "LoadingState.navigationCompleted");
  EXPECT_EQ(toString(WebErrorStatus::hostNameNotResolved), "WebErrorStatus.hostNameNotResolved");
  EXPECT_EQ(toString(WebErrorStatus::validProxyAuthenticationRequired),
            "WebErrorStatus.validProxyAuthenticationRequired");
  EXPECT_EQ(toString(WebviewDownloadEventKind::started), "WebviewDownloadEventKind.started");
}

// Both ends of the range are tried. WebErrorStatus has indices 0 to 18, so 18 still gives the last
// enumerator, while 19 and -1 give nullopt. Loading states end at 2 in the same way.
TEST(BrowserEnums, IndicesOutsideTheEnumerationSelectNothing) {
  EXPECT_EQ(webErrorStatusFromIndex(0), WebErrorStatus::unknown);
  EXPECT_EQ(webErrorStatusFromIndex(9), WebErrorStatus::connectionAborted);
  EXPECT_EQ(webErrorStatusFromIndex(18), WebErrorStatus::validProxyAuthenticationRequired);
  EXPECT_EQ(webErrorStatusFromIndex(19), std::nullopt);
  EXPECT_EQ(webErrorStatusFromIndex(-1), std::nullopt);
  EXPECT_EQ(loadingStateFromIndex(2), LoadingState::navigationCompleted);
  EXPECT_EQ(loadingStateFromIndex(3), std::nullopt);
  EXPECT_EQ(downloadEventKindFromIndex(2), WebviewDownloadEventKind::completed);
  EXPECT_EQ(downloadEventKindFromIndex(-1), std::nullopt);
}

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
  // Stops the test before the loop if the list has lost or gained a name, since the loop casts the
  // index to the expected cursor: "text" at index 8 must be enumerator 8.
  ASSERT_EQ(std::size(names), 36u);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(getCursorByName(names[i]), static_cast<graphics::MouseCursor>(i)) << names[i];
  }
  // None of these may match loosely, whether by ignoring case, trimming or comparing prefixes.
  for (const char* other : {"", "pointer", "Text", "text ", "zoomout", "resize"}) {
    EXPECT_EQ(getCursorByName(other), graphics::MouseCursor::basic) << other;
  }
}

}  // namespace
}  // namespace qv::shell
