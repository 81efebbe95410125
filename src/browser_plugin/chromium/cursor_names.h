#pragma once

#include <string>
#include <string_view>

namespace qv::browser_plugin {

// The cursor name the events channel carries for a computed CSS cursor value, such as
// "pointer" or "url(a.png) 4 4, grab"; "basic" for anything it does not name.
std::string cursorNameForCss(std::string_view css);

}  // namespace qv::browser_plugin
