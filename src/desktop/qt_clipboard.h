#pragma once

#include <string>

namespace qv::desktop {

// Puts text, and HTML when there is some, on the desktop's clipboard. UI thread only.
void writeClipboard(const std::string& text, const std::string& html);

struct ClipboardText {
  std::string text;
  std::string html;  // empty when there is none
};
ClipboardText readClipboard();

}  // namespace qv::desktop
