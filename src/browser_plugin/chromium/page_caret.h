#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "toolkit/graphics/geometry.h"

namespace qv::browser_plugin {

// Reports, in the plugin's world of every frame, where the caret of the focused text field or
// editable element is, in the top frame's CSS pixels ({"kind": "caret", "value": {"x", "y",
// "width", "height"}}), or null once no editable element has the focus. Frames of other sites
// cannot say where they sit and report nothing.
extern const char kCaretScript[];

// The caret of a "caret" report: none for null. Throws std::invalid_argument for anything but
// null or an object of four finite numbers within the page, sizes not negative.
std::optional<graphics::Rect> caretOf(const nlohmann::json& value);

}  // namespace qv::browser_plugin
