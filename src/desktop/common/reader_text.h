#pragma once

// How much of a text a screen reader is given. A page's texts (a dialog's message, a prompt's
// default) are the page's to choose, and both systems' accessibility interfaces copy each
// text whole on every ask.

#include <cstddef>
#include <string_view>

namespace qv::desktop {

// In UTF-16 units, which both systems' interfaces count in.
inline constexpr std::size_t kLongestReaderText = 8192;

// The longest beginning of a UTF-8 text that is at most kLongestReaderText UTF-16 units, cut
// at a whole character. For bytes that are not UTF-8 the bound is looser (each may become a
// replacement character), but the cut is still within the text.
std::string_view readerText(std::string_view utf8);

}  // namespace qv::desktop
