#include "desktop/win32/win32_cursors.h"

#include <array>

#include "desktop/common/cursor_table.h"

namespace qv::desktop {
namespace {

using graphics::MouseCursor;
using S = SystemCursor;

// Every toolkit cursor and its system cursor, in the enumeration's order. Where Windows has
// no cursor of its own the nearest one stands in: the note on the line says which.
constexpr std::array<CursorEntry<SystemCursor>, 36> kTable = {{
    {MouseCursor::none, S::hidden},
    {MouseCursor::basic, S::arrow},
    {MouseCursor::click, S::hand},
    {MouseCursor::forbidden, S::no},
    {MouseCursor::wait, S::wait},
    {MouseCursor::progress, S::appStarting},
    {MouseCursor::contextMenu, S::arrow},  // no menu arrow in Windows
    {MouseCursor::help, S::help},
    {MouseCursor::text, S::iBeam},
    {MouseCursor::verticalText, S::iBeam},  // no sideways I-beam
    {MouseCursor::cell, S::cross},          // no cell plus
    {MouseCursor::precise, S::cross},
    {MouseCursor::move, S::sizeAll},
    {MouseCursor::grab, S::hand},         // no open hand
    {MouseCursor::grabbing, S::sizeAll},  // no closed hand
    {MouseCursor::noDrop, S::no},
    {MouseCursor::alias, S::arrow},  // the drag cursors belong to drags
    {MouseCursor::copy, S::arrow},
    {MouseCursor::disappearing, S::arrow},  // no poof
    {MouseCursor::allScroll, S::sizeAll},
    {MouseCursor::resizeLeftRight, S::sizeWestEast},
    {MouseCursor::resizeUpDown, S::sizeNorthSouth},
    {MouseCursor::resizeUpLeftDownRight, S::sizeNorthWestSouthEast},
    {MouseCursor::resizeUpRightDownLeft, S::sizeNorthEastSouthWest},
    {MouseCursor::resizeUp, S::sizeNorthSouth},  // one-way arrows: the two-way one
    {MouseCursor::resizeDown, S::sizeNorthSouth},
    {MouseCursor::resizeLeft, S::sizeWestEast},
    {MouseCursor::resizeRight, S::sizeWestEast},
    {MouseCursor::resizeUpLeft, S::sizeNorthWestSouthEast},
    {MouseCursor::resizeUpRight, S::sizeNorthEastSouthWest},
    {MouseCursor::resizeDownLeft, S::sizeNorthEastSouthWest},
    {MouseCursor::resizeDownRight, S::sizeNorthWestSouthEast},
    {MouseCursor::resizeColumn, S::sizeWestEast},
    {MouseCursor::resizeRow, S::sizeNorthSouth},
    {MouseCursor::zoomIn, S::cross},  // no magnifier
    {MouseCursor::zoomOut, S::cross},
}};

static_assert(inEnumerationOrder(kTable), "the cursor table is indexed by the enumeration");

}  // namespace

SystemCursor systemCursor(graphics::MouseCursor cursor) {
  return cursorShape(kTable, cursor, SystemCursor::arrow);
}

LPCWSTR cursorResource(SystemCursor cursor) {
  switch (cursor) {
    case S::hidden:
      return nullptr;
    case S::arrow:
      return IDC_ARROW;
    case S::hand:
      return IDC_HAND;
    case S::iBeam:
      return IDC_IBEAM;
    case S::wait:
      return IDC_WAIT;
    case S::appStarting:
      return IDC_APPSTARTING;
    case S::help:
      return IDC_HELP;
    case S::no:
      return IDC_NO;
    case S::cross:
      return IDC_CROSS;
    case S::sizeAll:
      return IDC_SIZEALL;
    case S::sizeWestEast:
      return IDC_SIZEWE;
    case S::sizeNorthSouth:
      return IDC_SIZENS;
    case S::sizeNorthWestSouthEast:
      return IDC_SIZENWSE;
    case S::sizeNorthEastSouthWest:
      return IDC_SIZENESW;
  }
  return nullptr;
}

}  // namespace qv::desktop
