#pragma once

#include <cstddef>
#include <string>

namespace qv::browser_plugin {

// Cuts text to at most `limit` bytes, at a UTF-8 sequence boundary.
std::string cutUtf8(std::string text, std::size_t limit);

// A title is only ever shown; past this a page could only make it large.
inline constexpr std::size_t kMaxTitleBytes = 4096;
inline std::string cappedTitle(std::string title) {
  return cutUtf8(std::move(title), kMaxTitleBytes);
}

}  // namespace qv::browser_plugin
