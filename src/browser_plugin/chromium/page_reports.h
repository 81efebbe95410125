#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "browser_plugin/chromium/devtools_client.h"
#include "protocol/events.h"
#include "toolkit/graphics/geometry.h"

namespace qv::browser_plugin {

// What a page tells through the plugin's bindings: its own web messages, and what the plugin's
// scripts in it report of its cursor, title, clipboard copies, caret, full screen, scrolls
// and focus.
class PageReports {
 public:
  struct Hooks {
    std::function<void(const protocol::Event&)> emit;
    // The page's message, as the JSON text it sent.
    std::function<void(std::string_view json)> webMessage;
    std::function<void(const std::string& title)> title;
    // A copy or cut in the page: the value of its "clipboard" report.
    std::function<void(const json& copied)> copied;
    // The page's caret moved, came (a rectangle) or went (none).
    std::function<void(std::optional<graphics::Rect> caret)> caret;
    // The main frame, or something in it, ended a scroll.
    std::function<void()> scrolled;
    // Focus moved in the main frame's document.
    std::function<void()> focusMoved;
  };

  explicit PageReports(Hooks hooks) : hooks_(std::move(hooks)) {}

  // One Runtime.bindingCalled of the page; anything else a page can call is ignored.
  void bindingCalled(const json& params);

 private:
  void report(const json& report);

  Hooks hooks_;
  std::string lastCursor_;
};

}  // namespace qv::browser_plugin
