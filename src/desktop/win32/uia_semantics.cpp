/*
 * Translates semantics nodes into what UI Automation expects: control types, property values,
 * screen rectangles and spoken announcements. The functions keep no state and work from their
 * arguments alone. An empty property value means that the node has no answer of its own and UI
 * Automation's default applies. Names and values go through the same text conversion wherever they
 * are read, so a property and an announcement word them alike.
 */
#include "desktop/win32/uia_semantics.h"

#include <algorithm>
#include <cmath>

#include "desktop/common/reader_text.h"
#include "platform/windows/wide_text.h"

namespace qv::desktop::uia {

// The text is cut while still UTF-8 and widened afterwards. The desktop:: qualifier matters: a
// bare readerText would name this function.
std::wstring readerText(std::string_view utf8) {
  return platform::windows_platform::wideFromUtf8(desktop::readerText(utf8));
}

CONTROLTYPEID controlTypeOf(ui::SemanticsRole role) {
  switch (role) {
    case ui::SemanticsRole::window:
      return kWindowControl;
    case ui::SemanticsRole::button:
      return kButtonControl;
    case ui::SemanticsRole::text:
    case ui::SemanticsRole::heading:  // a heading is text with a heading level
      return kTextControl;
    case ui::SemanticsRole::progressIndicator:
      return kProgressBarControl;
    case ui::SemanticsRole::dialog:  // a pane that says it is a dialog: it has no window
    case ui::SemanticsRole::webView:
      return kPaneControl;
    case ui::SemanticsRole::group:
    case ui::SemanticsRole::alert:
      return kGroupControl;
    // A page's own roles, for a tree of a page the window reads itself.
    case ui::SemanticsRole::document:
      return kDocumentControl;
    case ui::SemanticsRole::link:
      return kHyperlinkControl;
    case ui::SemanticsRole::textField:
      return kEditControl;
    case ui::SemanticsRole::checkBox:
      return kCheckBoxControl;
    case ui::SemanticsRole::radioButton:
      return kRadioButtonControl;
    case ui::SemanticsRole::comboBox:
      return kComboBoxControl;
    case ui::SemanticsRole::list:
      return kListControl;
    case ui::SemanticsRole::listItem:
      return kListItemControl;
    case ui::SemanticsRole::image:
      return kImageControl;
    case ui::SemanticsRole::other:
      return kCustomControl;
  }
  // Reached only by a value outside the enumeration, as each case above returns.
  return kGroupControl;
}

// The alternative chosen here decides the VARIANT type a client receives, so each case has to
// return exactly a bool, an int or a wide string.
PropertyValue propertyOf(const ui::SemanticsNode& node, PROPERTYID property) {
  // The window's type, focus and state are its host window's.
  if (node.role == ui::SemanticsRole::window && property != UIA_NamePropertyId) return {};
  switch (property) {
    case UIA_ControlTypePropertyId:
      return controlTypeOf(node.role);
    case UIA_NamePropertyId:
      // A nameless node leaves the property unset instead of answering with an empty string.
      if (node.name.empty()) return {};
      return readerText(node.name);
    case UIA_IsEnabledPropertyId:
      return true;
    case UIA_IsKeyboardFocusablePropertyId:
      // The comparison makes this a bool; the masked bits themselves would not be one.
      return (node.states & ui::kSemanticsFocusable) != 0;
    case UIA_HasKeyboardFocusPropertyId:
      return (node.states & ui::kSemanticsFocused) != 0;
    case UIA_LiveSettingPropertyId:
      switch (node.live) {
        case ui::LiveRegion::off:
          return {};
        case ui::LiveRegion::polite:
          return kLivePolite;
        case ui::LiveRegion::assertive:
          return kLiveAssertive;
      }
      return {};
    case UIA_AriaPropertiesPropertyId:
      // UI Automation has no busy state of its own; readers take ARIA's.
      if (node.states & ui::kSemanticsBusy) return std::wstring(L"busy=true");
      return {};
    case UIA_HeadingLevelPropertyId:
      // The tree gives no level: ARIA's default for a heading without one.
      if (node.role == ui::SemanticsRole::heading) return kHeadingLevel2;
      return {};
    case UIA_IsDialogPropertyId:
      if (node.role == ui::SemanticsRole::dialog) return true;
      return {};
    default:
      return {};
  }
}

// A linear search through the node's own list; an empty list offers nothing.
bool offers(const ui::SemanticsNode& node, ui::SemanticsAction action) {
  return std::find(node.actions.begin(), node.actions.end(), action) != node.actions.end();
}

bool hasValue(const ui::SemanticsNode& node) {
  return !node.value.empty();
}

// Scales the logical box and shifts it by the client origin. With origin (100, 50) and scale 1.5,
// a box at (10, 20) of 40 by 30 becomes (115, 80) of 60 by 45.
UiaRect screenRect(const graphics::Rect& box, const ScreenPlacement& placement) {
  const bool finite = std::isfinite(box.left) && std::isfinite(box.top) &&
                      std::isfinite(box.width) && std::isfinite(box.height);
  // The finite test is needed as well, because an infinite width would pass the comparison with
  // zero. Zero and negative sizes give the empty rectangle.
  if (!finite || !(box.width > 0) || !(box.height > 0)) return UiaRect{0, 0, 0, 0};
  return UiaRect{placement.clientOrigin.x + box.left * placement.scale,
                 placement.clientOrigin.y + box.top * placement.scale, box.width * placement.scale,
                 box.height * placement.scale};
}

// The inverse of screenRect for a point: with origin (100, 50) and scale 1.5, screen point (115,
// 80) gives (10, 20). The scale must not be zero.
graphics::Offset windowPoint(double x, double y, const ScreenPlacement& placement) {
  return {(x - placement.clientOrigin.x) / placement.scale,
          (y - placement.clientOrigin.y) / placement.scale};
}

std::optional<Announcement> announcementOf(const ui::SemanticsNode& node) {
  std::wstring text = readerText(node.name);
  // The separator appears only between two parts: "Download" with value "50%" reads "Download,
  // 50%", while a node without a name reads just "50%".
  if (!node.value.empty()) text += (text.empty() ? L"" : L", ") + readerText(node.value);
  if (text.empty()) return std::nullopt;
  // Only assertive regions are marked important; a polite one and one that is off are treated the
  // same.
  const auto processing = node.live == ui::LiveRegion::assertive
                              ? NotificationProcessing::importantAll
                              : NotificationProcessing::all;
  return Announcement{std::move(text), processing};
}

}  // namespace qv::desktop::uia
