/*
 * Fixes the Qt cursor shape for each toolkit cursor, and the arrow for values outside the
 * enumeration. The table's length is compared with the list of cursor names when compiling and its
 * rows are checked for repeats when running, which together show that no cursor was left out.
 */
#include "desktop/qt/cursor_table.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::desktop {
namespace {

using graphics::MouseCursor;

TEST(CursorTable, EveryCursorHasItsShape) {
  struct Row {
    MouseCursor cursor;
    Qt::CursorShape shape;
  };
  // Several cursors share a shape. A resize towards one side uses the same two-way arrow as its
  // opposite, so up-left and down-right both give SizeFDiagCursor, and both zoom cursors give the
  // cross.
  const Row rows[] = {
      {MouseCursor::none, Qt::BlankCursor},
      {MouseCursor::basic, Qt::ArrowCursor},
      {MouseCursor::click, Qt::PointingHandCursor},
      {MouseCursor::forbidden, Qt::ForbiddenCursor},
      {MouseCursor::wait, Qt::WaitCursor},
      {MouseCursor::progress, Qt::BusyCursor},
      {MouseCursor::contextMenu, Qt::ArrowCursor},
      {MouseCursor::help, Qt::WhatsThisCursor},
      {MouseCursor::text, Qt::IBeamCursor},
      {MouseCursor::verticalText, Qt::IBeamCursor},
      {MouseCursor::cell, Qt::CrossCursor},
      {MouseCursor::precise, Qt::CrossCursor},
      {MouseCursor::move, Qt::SizeAllCursor},
      {MouseCursor::grab, Qt::OpenHandCursor},
      {MouseCursor::grabbing, Qt::ClosedHandCursor},
      {MouseCursor::noDrop, Qt::ForbiddenCursor},
      {MouseCursor::alias, Qt::DragLinkCursor},
      {MouseCursor::copy, Qt::DragCopyCursor},
      {MouseCursor::disappearing, Qt::ArrowCursor},
      {MouseCursor::allScroll, Qt::SizeAllCursor},
      {MouseCursor::resizeLeftRight, Qt::SizeHorCursor},
      {MouseCursor::resizeUpDown, Qt::SizeVerCursor},
      {MouseCursor::resizeUpLeftDownRight, Qt::SizeFDiagCursor},
      {MouseCursor::resizeUpRightDownLeft, Qt::SizeBDiagCursor},
      {MouseCursor::resizeUp, Qt::SizeVerCursor},
      {MouseCursor::resizeDown, Qt::SizeVerCursor},
      {MouseCursor::resizeLeft, Qt::SizeHorCursor},
      {MouseCursor::resizeRight, Qt::SizeHorCursor},
      {MouseCursor::resizeUpLeft, Qt::SizeFDiagCursor},
      {MouseCursor::resizeUpRight, Qt::SizeBDiagCursor},
      {MouseCursor::resizeDownLeft, Qt::SizeBDiagCursor},
      {MouseCursor::resizeDownRight, Qt::SizeFDiagCursor},
      {MouseCursor::resizeColumn, Qt::SplitHCursor},
      {MouseCursor::resizeRow, Qt::SplitVCursor},
      {MouseCursor::zoomIn, Qt::CrossCursor},
      {MouseCursor::zoomOut, Qt::CrossCursor},
  };
  // A new cursor name without a row here stops the build.
  static_assert(std::size(rows) == graphics::kMouseCursorNames.size());
  std::set<MouseCursor> seen;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(graphics::mouseCursorName(row.cursor)));
    EXPECT_EQ(qtCursorShape(row.cursor), row.shape);
    // A set drops repeats, so a cursor listed twice in place of another leaves seen one short in
    // the last check, though the row count is right.
    seen.insert(row.cursor);
  }
  EXPECT_EQ(seen.size(), graphics::kMouseCursorNames.size());
}

TEST(CursorTable, AValueOutsideTheEnumerationShowsTheArrow) {
  // The table has 36 cursors, so counted from 0 the last is 35 and 36 is the first value past the
  // end.
  EXPECT_EQ(qtCursorShape(static_cast<MouseCursor>(36)), Qt::ArrowCursor);
  EXPECT_EQ(qtCursorShape(static_cast<MouseCursor>(-1)), Qt::ArrowCursor);
  EXPECT_EQ(qtCursorShape(static_cast<MouseCursor>(1000)), Qt::ArrowCursor);
}

}  // namespace
}  // namespace qv::desktop
