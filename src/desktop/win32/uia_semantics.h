#pragma once

// The window's semantics in UI Automation's terms: what a node answers for each property,
// where its box is on the screen, and what a reader says of a live node.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/win32/uia_api.h"
#include "toolkit/graphics/geometry.h"
#include "toolkit/ui/semantics_tree.h"

namespace qv::desktop::uia {

// A text as a reader is given it (cut as desktop::readerText cuts it).
std::wstring readerText(std::string_view utf8);

CONTROLTYPEID controlTypeOf(ui::SemanticsRole role);

// What a node answers for a property; none where UI Automation's default holds, and for the
// window's node all but its name, which are its host window's. The bounding rectangle and the
// patterns are not properties here.
using PropertyValue = std::variant<std::monostate, bool, int, std::wstring>;
PropertyValue propertyOf(const ui::SemanticsNode& node, PROPERTYID property);

bool offers(const ui::SemanticsNode& node, ui::SemanticsAction action);
// The value pattern, read only, for a node with a value.
bool hasValue(const ui::SemanticsNode& node);

// Where the window's client area starts on the screen, and device pixels per logical pixel.
struct ScreenPlacement {
  POINT clientOrigin{};
  double scale = 1;
};
// A node's box in screen pixels; empty for a box that is not finite or has no area.
UiaRect screenRect(const graphics::Rect& box, const ScreenPlacement& placement);
// The window's logical point under a screen point.
graphics::Offset windowPoint(double x, double y, const ScreenPlacement& placement);

// What a reader says when a live node appears or changes: its name, then its value.
struct Announcement {
  std::wstring text;
  NotificationProcessing processing = NotificationProcessing::all;
  bool operator==(const Announcement&) const = default;
};
// None for a node with nothing to say.
std::optional<Announcement> announcementOf(const ui::SemanticsNode& node);

}  // namespace qv::desktop::uia
