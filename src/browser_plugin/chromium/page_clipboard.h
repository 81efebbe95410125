#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>

#include "browser_plugin/chromium/host_interfaces.h"

namespace qv::browser_plugin {

// What one copy or cut may put on the desktop's clipboard, text and HTML together.
inline constexpr std::size_t kClipboardLimit = 8 * 1024 * 1024;

// A copy the desktop's clipboard does not take, with why.
class ClipboardRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reports, in the plugin's world of every frame, what a copy or cut in the page put on the
// clipboard: what the page's handler set, else the selection ({"kind": "clipboard", "value":
// {"text", "html"}}).
extern const char kClipboardScript[];

// The content of a "clipboard" report. Throws ClipboardRefused for a value of the wrong shape
// or past kClipboardLimit: nothing is cut short.
ClipboardContent copiedContent(const nlohmann::json& value);

// Copies and cuts in the pages reach the desktop's clipboard.
class PageClipboard {
 public:
  // `desktop` is borrowed; without one copies stay inside the engine.
  explicit PageClipboard(Clipboard* desktop) : desktop_(desktop) {}
  // One "clipboard" report; a refused one is told on stderr and changes nothing.
  void copied(const nlohmann::json& value);

 private:
  Clipboard* desktop_;
};

}  // namespace qv::browser_plugin
