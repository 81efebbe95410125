#include "desktop/qt/cursor_table.h"

#include <array>

#include "desktop/common/cursor_table.h"

namespace qv::desktop {
namespace {

using graphics::MouseCursor;

// Every toolkit cursor and its Qt shape, in the enumeration's order. Where Qt has no shape
// of its own the nearest one stands in: the note on the line says which.
constexpr std::array<CursorEntry<Qt::CursorShape>, 36> kTable = {{
    {MouseCursor::none, Qt::BlankCursor},
    {MouseCursor::basic, Qt::ArrowCursor},
    {MouseCursor::click, Qt::PointingHandCursor},
    {MouseCursor::forbidden, Qt::ForbiddenCursor},
    {MouseCursor::wait, Qt::WaitCursor},
    {MouseCursor::progress, Qt::BusyCursor},
    {MouseCursor::contextMenu, Qt::ArrowCursor},  // no menu arrow in Qt
    {MouseCursor::help, Qt::WhatsThisCursor},
    {MouseCursor::text, Qt::IBeamCursor},
    {MouseCursor::verticalText, Qt::IBeamCursor},  // no sideways I-beam in Qt
    {MouseCursor::cell, Qt::CrossCursor},          // no cell plus in Qt
    {MouseCursor::precise, Qt::CrossCursor},
    {MouseCursor::move, Qt::SizeAllCursor},
    {MouseCursor::grab, Qt::OpenHandCursor},
    {MouseCursor::grabbing, Qt::ClosedHandCursor},
    {MouseCursor::noDrop, Qt::ForbiddenCursor},  // Qt's drag cursors are for drags only
    {MouseCursor::alias, Qt::DragLinkCursor},
    {MouseCursor::copy, Qt::DragCopyCursor},
    {MouseCursor::disappearing, Qt::ArrowCursor},  // no poof in Qt
    {MouseCursor::allScroll, Qt::SizeAllCursor},
    {MouseCursor::resizeLeftRight, Qt::SizeHorCursor},
    {MouseCursor::resizeUpDown, Qt::SizeVerCursor},
    {MouseCursor::resizeUpLeftDownRight, Qt::SizeFDiagCursor},
    {MouseCursor::resizeUpRightDownLeft, Qt::SizeBDiagCursor},
    {MouseCursor::resizeUp, Qt::SizeVerCursor},  // one-way arrows: the two-way one
    {MouseCursor::resizeDown, Qt::SizeVerCursor},
    {MouseCursor::resizeLeft, Qt::SizeHorCursor},
    {MouseCursor::resizeRight, Qt::SizeHorCursor},
    {MouseCursor::resizeUpLeft, Qt::SizeFDiagCursor},
    {MouseCursor::resizeUpRight, Qt::SizeBDiagCursor},
    {MouseCursor::resizeDownLeft, Qt::SizeBDiagCursor},
    {MouseCursor::resizeDownRight, Qt::SizeFDiagCursor},
    {MouseCursor::resizeColumn, Qt::SplitHCursor},
    {MouseCursor::resizeRow, Qt::SplitVCursor},
    {MouseCursor::zoomIn, Qt::CrossCursor},  // no magnifier in Qt
    {MouseCursor::zoomOut, Qt::CrossCursor},
}};

static_assert(inEnumerationOrder(kTable), "the cursor table is indexed by the enumeration");

}  // namespace

Qt::CursorShape qtCursorShape(graphics::MouseCursor cursor) {
  return cursorShape(kTable, cursor, Qt::ArrowCursor);
}

}  // namespace qv::desktop
