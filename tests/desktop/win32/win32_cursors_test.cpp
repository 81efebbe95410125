/*
 * Checks the two steps from a toolkit cursor to a Windows one: systemCursor picks a shape, and
 * cursorResource names the resource that LoadCursorW loads. The first table must cover every
 * toolkit cursor, which is enforced by its length and by a set of the cursors seen. Values outside
 * either enumeration have a defined result too: the arrow in the first step, a null resource in
 * the second.
 */
#include "desktop/win32/win32_cursors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qv::desktop {
namespace {

using graphics::MouseCursor;
using S = SystemCursor;

TEST(Win32Cursors, EveryToolkitCursorHasItsSystemCursor) {
  struct Row {
    MouseCursor cursor;
    S shape;
  };
  // Several cursors share a shape where Windows has no closer one, such as cross for both zooms.
  // The one-sided resize cursors use the two-headed arrow of their axis: up-left and down-right
  // both give north-west to south-east.
  const Row rows[] = {
      {MouseCursor::none, S::hidden},
      {MouseCursor::basic, S::arrow},
      {MouseCursor::click, S::hand},
      {MouseCursor::forbidden, S::no},
      {MouseCursor::wait, S::wait},
      {MouseCursor::progress, S::appStarting},
      {MouseCursor::contextMenu, S::arrow},
      {MouseCursor::help, S::help},
      {MouseCursor::text, S::iBeam},
      {MouseCursor::verticalText, S::iBeam},
      {MouseCursor::cell, S::cross},
      {MouseCursor::precise, S::cross},
      {MouseCursor::move, S::sizeAll},
      {MouseCursor::grab, S::hand},
      {MouseCursor::grabbing, S::sizeAll},
      {MouseCursor::noDrop, S::no},
      {MouseCursor::alias, S::arrow},
      {MouseCursor::copy, S::arrow},
      {MouseCursor::disappearing, S::arrow},
      {MouseCursor::allScroll, S::sizeAll},
      {MouseCursor::resizeLeftRight, S::sizeWestEast},
      {MouseCursor::resizeUpDown, S::sizeNorthSouth},
      {MouseCursor::resizeUpLeftDownRight, S::sizeNorthWestSouthEast},
      {MouseCursor::resizeUpRightDownLeft, S::sizeNorthEastSouthWest},
      {MouseCursor::resizeUp, S::sizeNorthSouth},
      {MouseCursor::resizeDown, S::sizeNorthSouth},
      {MouseCursor::resizeLeft, S::sizeWestEast},
      {MouseCursor::resizeRight, S::sizeWestEast},
      {MouseCursor::resizeUpLeft, S::sizeNorthWestSouthEast},
      {MouseCursor::resizeUpRight, S::sizeNorthEastSouthWest},
      {MouseCursor::resizeDownLeft, S::sizeNorthEastSouthWest},
      {MouseCursor::resizeDownRight, S::sizeNorthWestSouthEast},
      {MouseCursor::resizeColumn, S::sizeWestEast},
      {MouseCursor::resizeRow, S::sizeNorthSouth},
      {MouseCursor::zoomIn, S::cross},
      {MouseCursor::zoomOut, S::cross},
  };
  // The length alone would accept a row entered twice in place of another; the set compared after
  // the loop catches that. A new toolkit cursor stops the build here until it has a row.
  static_assert(std::size(rows) == graphics::kMouseCursorNames.size());
  std::set<MouseCursor> seen;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(graphics::mouseCursorName(row.cursor)));
    EXPECT_EQ(systemCursor(row.cursor), row.shape);
    seen.insert(row.cursor);
  }
  EXPECT_EQ(seen.size(), graphics::kMouseCursorNames.size());
}

TEST(Win32Cursors, AValueOutsideTheEnumerationShowsTheArrow) {
  // 36 is the number of rows above, so it is the first value past an enumeration that counts from
  // zero.
  for (int value : {36, -1, 1000}) {
    EXPECT_EQ(systemCursor(static_cast<MouseCursor>(value)), S::arrow) << value;
  }
}

TEST(Win32Cursors, EachSystemCursorIsItsResourceAndTheSystemHasIt) {
  struct Row {
    S shape;
    LPCWSTR resource;
  };
  const Row rows[] = {
      {S::arrow, IDC_ARROW},
      {S::hand, IDC_HAND},
      {S::iBeam, IDC_IBEAM},
      {S::wait, IDC_WAIT},
      {S::appStarting, IDC_APPSTARTING},
      {S::help, IDC_HELP},
      {S::no, IDC_NO},
      {S::cross, IDC_CROSS},
      {S::sizeAll, IDC_SIZEALL},
      {S::sizeWestEast, IDC_SIZEWE},
      {S::sizeNorthSouth, IDC_SIZENS},
      {S::sizeNorthWestSouthEast, IDC_SIZENWSE},
      {S::sizeNorthEastSouthWest, IDC_SIZENESW},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.shape));
    // The IDC_ names are small integers dressed as pointers, so this compares resource ids and
    // must not be turned into a string comparison.
    EXPECT_EQ(cursorResource(row.shape), row.resource);
    // A null module asks for the system's own cursors. These are shared, so nothing is destroyed
    // afterwards.
    EXPECT_NE(LoadCursorW(nullptr, cursorResource(row.shape)), nullptr);
  }
  // The hidden shape has no resource by design, which is why it is not in the table: loading it
  // would fail the check above.
  EXPECT_EQ(cursorResource(S::hidden), nullptr);
  EXPECT_EQ(cursorResource(static_cast<S>(99)), nullptr);
}

}  // namespace
}  // namespace qv::desktop
