/*
 * Supplies a controller wired to a fake browser plugin and a loop the test runs by hand, plus a
 * recorder for its streams. A test calls initialize(), acts, runs the loop until idle and then
 * compares text: EventLog turns stream deliveries into lines, and failureText does the same for a
 * failed result. Deliveries wait for the loop, so an expectation placed before runUntilIdle() sees
 * the state before them.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/browser_control/webview.h"
#include "support/fake_browser_plugin.h"
#include "support/unhandled_errors.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::shell::test {

using channels::Value;

// Everything a controller test needs, in destruction-safe order.
class WebviewTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the controller goes first and the loop last; a
  // member must stay below those it uses.
  runtime::TestLoop loop;
  channels::Messenger messenger;
  testing::FakeBrowserPlugin plugin{messenger.native()};
  testing::UnhandledErrors unhandled;
  std::shared_ptr<WebviewController> controller = WebviewController::create(messenger.shell());

  // Initializes with the given texture id and forgets the messages that took.
  void initialize(std::int64_t textureId = 7) {
    plugin.setNextTextureId(textureId);
    auto done = controller->initialize();
    loop.runUntilIdle();
    ASSERT_TRUE(done.isComplete());
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_FALSE(done.failed()) << textForm(done.error());
    plugin.clearReceived();
  }
};

// The failure text of a completed, failed result ("" when it did not fail).
template <class T>
std::string failureText(const runtime::Pending<T>& p) {
  return p.failed() ? textForm(p.error()) : std::string();
}

// Everything the eleven streams deliver, as one line per delivery, in delivery order.
class EventLog {
 public:
  explicit EventLog(const WebviewController& c) {
    watch(c.url(), "url", [](const std::string& v) { return v; });
    watch(c.loadingState(), "loadingState", [](LoadingState v) { return toString(v); });
    watch(c.downloadEvent(), "downloadEvent", [](const WebviewDownloadEvent& d) {
      return toString(d.kind) + " " + d.url + " " + d.resultFilePath + " " +
             std::to_string(d.bytesReceived) + "/" + std::to_string(d.totalBytesToReceive);
    });
    watch(c.onLoadError(), "onLoadError", [](WebErrorStatus v) { return toString(v); });
    watch(c.historyChanged(), "historyChanged", [](const HistoryChanged& h) {
      return std::string("back=") + (h.canGoBack ? "true" : "false") +
             " forward=" + (h.canGoForward ? "true" : "false");
    });
    watch(c.securityStateChanged(), "securityStateChanged", [](const std::string& v) { return v; });
    watch(c.titleChanged(), "titleChanged", [](const std::string& v) { return v; });
    watch(c._cursor(), "cursor",
          [](graphics::MouseCursor v) { return std::string(graphics::mouseCursorName(v)); });
    watch(c.webMessageReceived(), "webMessageReceived",
          [](const Value& v) { return channels::toDebugString(v); });
    watch(c.containsFullScreenElementChanged(), "containsFullScreenElementChanged",
          [](bool v) { return v ? "true" : "false"; });
    watch(c.onFocusChanged(), "onFocusChanged", [](bool v) { return v ? "true" : "false"; });
  }
  // The callbacks made in watch() hold this, so a copied log would leave them writing into the
  // original.
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> take() { return std::exchange(lines_, {}); }

 private:
  template <class T, class Render>
  void watch(runtime::Stream<T> stream, std::string name, Render render) {
    // A delivery, an error and the end each add one line, such as "url end". The streams share
    // lines_, which makes the order across them visible.
    subscriptions_.push_back(stream.listen(
        [this, name, render](const T& v) { lines_.push_back(name + " " + render(v)); },
        [this, name](std::exception_ptr e) { lines_.push_back(name + " error: " + textForm(e)); },
        [this, name] { lines_.push_back(name + " end"); }));
  }

  std::vector<std::string> lines_;
  // Declared after lines_ so that it is destroyed first, while the list the callbacks write to
  // still exists.
  std::vector<runtime::Subscription> subscriptions_;
};

}  // namespace qv::shell::test
