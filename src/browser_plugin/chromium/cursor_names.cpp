/*
 * Turns a computed CSS cursor value into the name the events channel carries. The value is cut to
 * the keyword after its last comma, trimmed, freed of a vendor prefix and looked up in a fixed
 * table; whatever finds no row becomes "basic". Nothing is kept between calls.
 */
#include "browser_plugin/chromium/cursor_names.h"

#include <utility>

namespace qv::browser_plugin {
namespace {

// CSS keyword first, channel name second. Keywords are matched whole and case-sensitively, and
// none appears twice, so the order of the rows does not matter.
constexpr std::pair<std::string_view, std::string_view> kCursors[] = {
    {"none", "none"},
    {"auto", "basic"},
    {"default", "basic"},
    {"pointer", "click"},
    {"not-allowed", "forbidden"},
    {"wait", "wait"},
    {"progress", "progress"},
    {"context-menu", "contextMenu"},
    {"help", "help"},
    {"text", "text"},
    {"vertical-text", "verticalText"},
    {"cell", "cell"},
    {"crosshair", "precise"},
    {"move", "move"},
    {"grab", "grab"},
    {"grabbing", "grabbing"},
    {"no-drop", "noDrop"},
    {"alias", "alias"},
    {"copy", "copy"},
    {"all-scroll", "allScroll"},
    {"ew-resize", "resizeLeftRight"},
    {"ns-resize", "resizeUpDown"},
    {"nwse-resize", "resizeUpLeftDownRight"},
    {"nesw-resize", "resizeUpRightDownLeft"},
    {"n-resize", "resizeUp"},
    {"s-resize", "resizeDown"},
    {"w-resize", "resizeLeft"},
    {"e-resize", "resizeRight"},
    {"nw-resize", "resizeUpLeft"},
    {"ne-resize", "resizeUpRight"},
    {"sw-resize", "resizeDownLeft"},
    {"se-resize", "resizeDownRight"},
    {"col-resize", "resizeColumn"},
    {"row-resize", "resizeRow"},
    {"zoom-in", "zoomIn"},
    {"zoom-out", "zoomOut"},
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string cursorNameForCss(std::string_view css) {
  // Image cursors end in a keyword to fall back on; that keyword is what we can show.
  std::size_t comma = css.rfind(',');
  // "url(a.png) 4 4, grab" leaves "grab"; a value ending in a comma leaves an empty keyword, which
  // no row matches.
  std::string_view keyword = trim(comma == std::string_view::npos ? css : css.substr(comma + 1));
  constexpr std::string_view kVendor = "-webkit-";
  // "-webkit-grab" becomes "grab". substr stops at the end of the text, so a keyword shorter than
  // the prefix is no problem.
  if (keyword.substr(0, kVendor.size()) == kVendor) keyword.remove_prefix(kVendor.size());
  for (const auto& [cssName, name] : kCursors) {
    if (cssName == keyword) return std::string(name);
  }
  return "basic";
}

}  // namespace qv::browser_plugin
