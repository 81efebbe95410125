/*
 * Checks the two helpers behind a table of cursor shapes: one tells whether the rows follow the
 * enumeration, the other reads a row by cursor value or gives a fallback. Both run on a table
 * whose shapes are their own indexes.
 */
#include "desktop/common/cursor_table.h"

#include <gtest/gtest.h>

#include <array>

namespace qv::desktop {
namespace {

using graphics::MouseCursor;

constexpr std::size_t kCursors = graphics::kMouseCursorNames.size();

// Each cursor's shape is its own index, so a lookup shows which row it read.
constexpr std::array<CursorEntry<int>, kCursors> indexTable() {
  std::array<CursorEntry<int>, kCursors> table{};
  for (std::size_t i = 0; i < kCursors; ++i) {
    table[i] = {static_cast<MouseCursor>(i), static_cast<int>(i)};
  }
  return table;
}

TEST(CursorTableHelpers, OrderCheckAcceptsOnlyEveryCursorInTheEnumerationsOrder) {
  constexpr auto ordered = indexTable();
  static_assert(inEnumerationOrder(ordered));

  auto swapped = ordered;
  std::swap(swapped[3], swapped[4]);
  EXPECT_FALSE(inEnumerationOrder(swapped));

  // The rows present are in order, so only the missing last cursor can make the check refuse this
  // table.
  std::array<CursorEntry<int>, kCursors - 1> shortTable{};
  for (std::size_t i = 0; i < shortTable.size(); ++i) shortTable[i] = ordered[i];
  EXPECT_FALSE(inEnumerationOrder(shortTable));
}

TEST(CursorTableHelpers, LookupReadsTheCursorsRowAndFallsBackOutsideTheEnumeration) {
  constexpr auto table = indexTable();
  struct Row {
    int value;
    int want;
  };
  // kCursors is the first value past the last row. The fallback -7 can't be mistaken for a shape,
  // since those start at 0.
  const Row rows[] = {
      {0, 0},
      {static_cast<int>(MouseCursor::text), static_cast<int>(MouseCursor::text)},
      {static_cast<int>(kCursors) - 1, static_cast<int>(kCursors) - 1},
      {static_cast<int>(kCursors), -7},
      {-1, -7},
      {1000, -7},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cursorShape(table, static_cast<MouseCursor>(row.value), -7), row.want) << row.value;
  }
}

}  // namespace
}  // namespace qv::desktop
