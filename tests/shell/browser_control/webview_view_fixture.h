#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/browser_control/webview.h"
#include "shell/browser_control/webview_view.h"
#include "support/fake_browser_plugin.h"
#include "support/unhandled_errors.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/testing/tester.h"
#include "toolkit/ui/pointer_event.h"

namespace qv::shell::test {

using channels::Value;

// A value as the tests spell it: integers bare, doubles with a point, -0.0 as 0.0 (the sign
// of a zero delta means nothing to the browser).
inline std::string render(const Value& v) {
  if (v.isDouble()) return channels::toDebugString(Value(v.asDouble() + 0.0));
  if (v.isList()) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.asList().size(); ++i) {
      out += (i ? ", " : "") + render(v.asList()[i]);
    }
    return out + "]";
  }
  if (v.isMap()) {
    std::string out = "{";
    for (std::size_t i = 0; i < v.asMap().size(); ++i) {
      out += (i ? ", " : "") + render(v.asMap()[i].first) + ": " + render(v.asMap()[i].second);
    }
    return out + "}";
  }
  return channels::toDebugString(v);
}

// A pointer event at a window position.
inline ui::PointerEvent pointer(ui::PointerEventType type, std::int64_t id,
                                ui::PointerDeviceKind kind, graphics::Offset at, int buttons = 0) {
  ui::PointerEvent e;
  e.type = type;
  e.pointer = id;
  e.kind = kind;
  e.position = at;
  e.buttons = buttons;
  return e;
}

// A shell with a UI runtime, a messenger, the fake plugin and one controller. The tester
// comes first: its loop is the current loop of everything after it.
class ViewTest : public ::testing::Test {
 protected:
  testing::UnhandledErrors unhandled;
  testing::Tester tester;
  channels::Messenger messenger;
  testing::FakeBrowserPlugin plugin{messenger.native()};
  std::shared_ptr<WebviewController> controller = newController();

  // Views leave the tree while the plugin can still answer.
  void TearDown() override {
    tester.setRoot(nullptr);
    tester.pumpFrame();
  }

  std::shared_ptr<WebviewController> newController() {
    return WebviewController::create(messenger.shell());
  }

  void initialize(WebviewController& c, std::int64_t textureId) {
    plugin.setNextTextureId(textureId);
    auto done = c.initialize();
    tester.loop().runUntilIdle();
    ASSERT_TRUE(done.isComplete());
    ASSERT_FALSE(done.failed()) << textForm(done.error());
  }

  // Shows `root`, draws the first frame and forgets what reached the plugin so far.
  void show(ui::ElementPtr root) {
    tester.setRoot(std::move(root));
    tester.pumpFrame();
    plugin.clearReceived();
  }

  // What reached the instance channel of `textureId` since the last call, one line per
  // message: method, then the argument.
  std::vector<std::string> wire(std::int64_t textureId = 7) {
    std::vector<std::string> out;
    const std::string channel = testing::FakeBrowserPlugin::instanceChannel(textureId);
    for (const auto& call : plugin.received()) {
      if (call.channel == channel) out.push_back(call.method + " " + render(call.arguments));
    }
    plugin.clearReceived();
    return out;
  }
};

}  // namespace qv::shell::test
