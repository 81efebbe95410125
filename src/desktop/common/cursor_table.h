#pragma once

#include <array>
#include <cstddef>

#include "toolkit/graphics/mouse_cursor.h"

namespace qv::desktop {

// One row of a window system's table of the toolkit's cursors.
template <typename Shape>
struct CursorEntry {
  graphics::MouseCursor cursor;
  Shape shape;
};

// Tables list every cursor in the enumeration's order, so a lookup is an index.
template <typename Shape, std::size_t N>
constexpr bool inEnumerationOrder(const std::array<CursorEntry<Shape>, N>& table) {
  if (N != graphics::kMouseCursorNames.size()) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(table[i].cursor) != i) return false;
  }
  return true;
}

// The shape of a cursor; fallback for a value outside the enumeration.
template <typename Shape, std::size_t N>
constexpr Shape cursorShape(const std::array<CursorEntry<Shape>, N>& table,
                            graphics::MouseCursor cursor, Shape fallback) {
  const auto index = static_cast<std::size_t>(cursor);
  return index < N ? table[index].shape : fallback;
}

}  // namespace qv::desktop
