#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/clipboard.h"
#include "toolkit/ui/window_host.h"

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
host::ClipboardContent copiedContent(const nlohmann::json& value);

// Ctrl+V or Shift+Insert going down: the keyboard's paste.
bool isPasteShortcut(const ui::KeyEvent& event);

// A script for the page's world that hands `content` to the focused element through a paste
// event and, unless the page takes the paste itself, inserts it as a paste would.
std::string pasteExpression(const host::ClipboardContent& content);

// Copies and cuts in the pages reach the desktop's clipboard, and pastes take from it.
class PageClipboard {
 public:
  // `desktop` is borrowed; without one the engine keeps its own clipboard.
  explicit PageClipboard(host::Clipboard* desktop) : desktop_(desktop) {}
  // One "clipboard" report; a refused one is told on stderr and changes nothing.
  void copied(const nlohmann::json& value);
  // The script that pastes what the desktop's clipboard holds; none without a desktop
  // clipboard, and none, with a message on stderr, when what it holds is too large.
  std::optional<std::string> paste();

 private:
  host::Clipboard* desktop_;
};

}  // namespace qv::browser_plugin
