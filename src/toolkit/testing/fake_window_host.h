#pragma once

// A window host without a window: it records what the UI runtime asks of it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/graphics/display_list.h"
#include "toolkit/ui/window_host.h"

namespace qv::testing {

// Deterministic text measurement: every code point is half the font size wide, every line
// is the style's line height tall; wraps at spaces (a word longer than the line breaks
// between code points).
class SimpleTextMeasurer final : public graphics::TextMeasurer {
 public:
  graphics::Size measure(const std::string& text, const graphics::TextStyle& style,
                         double maxWidth) override;
};

class FakeWindowHost final : public ui::WindowHost {
 public:
  void requestFrame() override { ++frameRequests; }
  void present(const graphics::DisplayList& frame) override {
    lastFrame = frame;
    ++presentedFrames;
  }
  graphics::TextMeasurer& textMeasurer() override {
    return measurerOverride != nullptr ? *measurerOverride : measurer;
  }
  void setCursor(graphics::MouseCursor c) override {
    cursor = c;
    cursorChanges.push_back(c);
  }
  void handlePlatformRequest(const ui::PlatformRequest& request) override {
    platformRequests.push_back(request);
  }
  void updateSemantics(const ui::SemanticsUpdate& update) override {
    semantics = update.tree;
    announced.push_back(update.announce);
  }
  std::optional<graphics::Size> imagePixelSize(const std::string& asset) override {
    auto it = images.find(asset);
    if (it == images.end()) return std::nullopt;
    return it->second;
  }

  // How many times a frame was requested (a request made while one is outstanding is not
  // counted again by the runtime).
  int frameRequests = 0;
  int presentedFrames = 0;
  graphics::DisplayList lastFrame;
  graphics::MouseCursor cursor = graphics::MouseCursor::basic;
  std::vector<graphics::MouseCursor> cursorChanges;
  std::vector<ui::PlatformRequest> platformRequests;
  std::map<std::string, graphics::Size> images;  // asset name -> pixel size
  // The last semantics tree, and each update's announcements in order.
  std::optional<ui::SemanticsTree> semantics;
  std::vector<std::vector<std::int64_t>> announced;
  SimpleTextMeasurer measurer;
  // A real font engine's measurer, for tests that render what they lay out.
  graphics::TextMeasurer* measurerOverride = nullptr;
};

}  // namespace qv::testing
