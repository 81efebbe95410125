/*
 * Lets a test play both the shell and the engine around one real plugin object. Commands go in
 * through the method channels, what the plugin sends is read back from engine_, and page() feeds
 * in messages as the first page's session. Tests that need an instance call start() first, because
 * it sets the texture id from which the names of the instance's channels are made. The helpers run
 * the loop until it is idle, so a test can usually check the result on its next line.
 */
#pragma once

// The channel protocol against a scripted engine: what the plugin sends for each command and
// what it reports for recorded engine messages. Each test source covers one part of a page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "browser_plugin/chromium/base64.h"
#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "browser_plugin/chromium/new_windows.h"
#include "browser_plugin/chromium/page_scripts.h"
#include "fake_engine.h"
#include "jpeg_frames.h"
#include "plugin_harness.h"
#include "protocol/web_message.h"
#include "support/temp_folder.h"
#include "support/unhandled_errors.h"
#include "toolkit/channels/errors.h"

namespace qv::browser_plugin {

using channels::Value;
// The recording fakes and the scripted engine.
using namespace testing;

class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() { plugin_.emplace(messenger_.native(), sink_, route_, options()); }

  PluginOptions options() {
    PluginOptions options;
    // The engine comes from the connect function below, so this path does not have to exist.
    options.launch.binary = "/nonexistent/engine";
    options.launch.profileDirectory = "/tmp/unused-profile";
    options.downloadDirectory = downloads_.path().string();
    options.prompts = {&dialogs_, &notices_, &opener_, &chooser_};
    // Only the host a.test counts as the app's own; an address that cannot be parsed does not.
    options.ownAddress = [](const std::string& url) {
      auto address = parseWebAddress(url);
      return address && address->host == "a.test";
    };
    options.connect = [this] { return engine_.connect(); };
    options.clipboard = &clipboard_;
    options.fillWindow = [this](host::WindowFill fill) {
      fills_.push_back(fill == host::WindowFill::fullScreen ? "full screen" : "windowed");
    };
    return options;
  }

  runtime::Pending<Value> global(const std::string& method, const Value& args = {}) {
    auto p =
        channels::MethodChannel(messenger_.shell(), protocol::kGlobalChannel).invoke(method, args);
    // Lets the reply arrive before the caller looks at it. Work that ends outside the loop may
    // need pumpUntil as well.
    loop_.runUntilIdle();
    return p;
  }
  runtime::Pending<Value> command(const std::string& method, const Value& args = {}) {
    auto p = channels::MethodChannel(messenger_.shell(),
                                     ChromiumBrowserPlugin::instanceChannel(texture_))
                 .invoke(method, args);
    loop_.runUntilIdle();
    return p;
  }

  // Initializes one instance, listens to its events and loads a page.
  void start() {
    auto reply = global("initialize");
    // A failed ASSERT leaves start() only; the calling test goes on.
    ASSERT_TRUE(reply.isComplete());
    ASSERT_FALSE(reply.failed()) << textForm(reply.error());
    texture_ = reply.peek().find("textureId")->asInt();
    // The listener is in place before the page loads, so the events of that load are recorded too.
    subscription_ =
        channels::EventChannel(messenger_.shell(), ChromiumBrowserPlugin::eventsChannel(texture_))
            .listen([this](const Value& e) { log_.events.push_back(e); });
    command("loadUrl", "https://a.test/");
  }

  void page(const std::string& method, json params) {
    // S1 is the session of the page on the first connection; after an engine restart the page has
    // another one.
    engine_.event(method, std::move(params), "S1");
    loop_.runUntilIdle();
  }

  // The page clicked at the loop's current time.
  void click() {
    command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
    command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}}));
  }
  std::vector<FakeEngine::Sent> answers() const {
    return engine_.sent("Page.handleJavaScriptDialog");
  }

  runtime::TestLoop loop_;
  qv::testing::UnhandledErrors unhandled_;
  qv::testing::TempFolder downloads_;
  RecordingDialogs dialogs_;
  RecordingNotices notices_;
  RecordingOpener opener_;
  RecordingChooser chooser_;
  channels::Messenger messenger_;
  RecordingSink sink_;
  RecordingRoute route_;
  RecordingClipboard clipboard_;
  FakeEngine engine_;
  // Built in the constructor's body, when the fakes it points to exist, and declared after them,
  // so it is destroyed before they are.
  std::optional<ChromiumBrowserPlugin> plugin_;
  // Zero until start() has read the id from the reply.
  std::int64_t texture_ = 0;
  runtime::Subscription subscription_;
  EventLog log_;
  std::vector<std::string> fills_;  // what the window was told
};

}  // namespace qv::browser_plugin
