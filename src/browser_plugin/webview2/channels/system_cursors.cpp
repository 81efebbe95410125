/*
 * Translates the numeric ids of Windows' stock cursors into the protocol's cursor names, by
 * scanning a small constant table and falling back to one shared name.
 */
#include "browser_plugin/webview2/channels/system_cursors.h"

#include <utility>

#include "protocol/wire_enums.h"

namespace qv::browser_plugin::webview2 {
namespace {

// The ids have gaps (32515 is followed by 32642), so the table is searched, not indexed. Plain
// numbers keep the Windows headers out of this file.
constexpr std::pair<std::uint32_t, std::string_view> kSystemCursors[] = {
    {32512, "basic"},                  // IDC_ARROW
    {32513, "text"},                   // IDC_IBEAM
    {32514, "wait"},                   // IDC_WAIT
    {32515, "precise"},                // IDC_CROSS
    {32642, "resizeUpLeftDownRight"},  // IDC_SIZENWSE
    {32643, "resizeUpRightDownLeft"},  // IDC_SIZENESW
    {32644, "resizeLeftRight"},        // IDC_SIZEWE
    {32645, "resizeUpDown"},           // IDC_SIZENS
    {32646, "move"},                   // IDC_SIZEALL
    {32648, "forbidden"},              // IDC_NO
    {32649, "click"},                  // IDC_HAND
    {32650, "progress"},               // IDC_APPSTARTING
    {32651, "help"},                   // IDC_HELP
};

}  // namespace

std::string_view cursorNameForSystemCursor(std::uint32_t id) {
  for (const auto& [systemId, name] : kSystemCursors) {
    if (systemId == id) return name;
  }
  return protocol::kFallbackCursor;
}

}  // namespace qv::browser_plugin::webview2
