#pragma once

#include <array>
#include <string_view>

namespace qv::browser_plugin {

// Every cursor name the events channel may carry in "cursorChanged".
inline constexpr std::array<std::string_view, 36> kCursorNames = {
    "none",
    "basic",
    "click",
    "forbidden",
    "wait",
    "progress",
    "contextMenu",
    "help",
    "text",
    "verticalText",
    "cell",
    "precise",
    "move",
    "grab",
    "grabbing",
    "noDrop",
    "alias",
    "copy",
    "disappearing",
    "allScroll",
    "resizeLeftRight",
    "resizeUpDown",
    "resizeUpLeftDownRight",
    "resizeUpRightDownLeft",
    "resizeUp",
    "resizeDown",
    "resizeLeft",
    "resizeRight",
    "resizeUpLeft",
    "resizeUpRight",
    "resizeDownLeft",
    "resizeDownRight",
    "resizeColumn",
    "resizeRow",
    "zoomIn",
    "zoomOut",
};

inline constexpr std::string_view kFallbackCursor = "basic";

// The name itself when the table has it (exactly, case included), else the fallback.
std::string_view knownCursorName(std::string_view name);

}  // namespace qv::browser_plugin
