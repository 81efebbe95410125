// The WebView2 plugin's channels, driven from the shell's side of a messenger, on a fake
// runtime.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "browser_plugin/common/download_gate.h"
#include "browser_plugin/common/recording_prompts.h"
#include "browser_plugin/webview2/channels/webview2_plugin.h"
#include "browser_plugin/webview2/fake_runtime.h"
#include "protocol/channel_names.h"
#include "protocol/web_message.h"
#include "support/unhandled_errors.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/runtime/test_loop.h"
#include "toolkit/ui/window_host.h"

namespace qv::browser_plugin::webview2 {
namespace {

using channels::Value;
using testing::FakeInstance;

// The shape every event has on the events channel.
Value event(const char* type, Value value) {
  return Value::map({{"type", type}, {"value", std::move(value)}});
}

// A "downloadEvent" of kind 0 (started), 1 (in progress) or 2 (completed).
Value download(std::int64_t kind, const std::string& url, const std::string& file = "",
               std::int64_t received = 0, std::int64_t total = 0) {
  // With the defaults, download(2, url) is what the shell gets for a refused download: it has
  // ended, with no file and no bytes.
  return event("downloadEvent", Value::map({{"kind", kind},
                                            {"url", url},
                                            {"resultFilePath", file},
                                            {"bytesReceived", received},
                                            {"totalBytesToReceive", total}}));
}

// The error reply a failed result carries; fails the test for any other outcome.
channels::PlatformError errorReplyOf(const runtime::Pending<Value>& result) {
  // ADD_FAILURE does not stop the test, so an error with the code "none" is returned; the caller's
  // own checks then fail too instead of reading an error that is not there.
  if (!result.isComplete() || !result.failed()) {
    ADD_FAILURE() << "expected an error reply";
    return channels::PlatformError("none", std::nullopt);
  }
  try {
    // What an exception pointer holds can be read only by throwing it again.
    std::rethrow_exception(result.error());
  } catch (const channels::PlatformError& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not an error reply: " << e.what();
  }
  return channels::PlatformError("none", std::nullopt);
}

// The tests play the shell on one end of the messenger, and the plugin serves the other end on the
// fakes. Nothing travels by itself: the helpers run loop_ until it is idle, and a test that raises
// an event directly has to run the loop before it looks at what arrived.
class WebView2PluginTest : public ::testing::Test {
 protected:
  // Built with no Desktop, so there are no downloads, dialogs or own addresses. Tests that need
  // those replace plugin_ before they call start.
  WebView2PluginTest() { plugin_.emplace(messenger_.native(), runtime_, slots_); }

  // Runs the loop before returning, so the reply is complete unless it waits for something the
  // test holds back, such as an instance's readiness.
  runtime::Pending<Value> global(const std::string& method, const Value& args = {}) {
    auto p =
        channels::MethodChannel(messenger_.shell(), protocol::kGlobalChannel).invoke(method, args);
    loop_.runUntilIdle();
    return p;
  }
  // Goes to the instance in texture_, the one the latest start made. After a dispose texture_
  // keeps the old id, which lets a test call a channel that has gone.
  runtime::Pending<Value> command(const std::string& method, const Value& args = {}) {
    auto p = channels::MethodChannel(messenger_.shell(), protocol::instanceChannelName(texture_))
                 .invoke(method, args);
    loop_.runUntilIdle();
    return p;
  }
  // For a missing or failed reply this returns a marker text, so that the caller's comparison
  // fails and peek is not used on a result without a value.
  Value ok(const runtime::Pending<Value>& reply) {
    EXPECT_TRUE(reply.isComplete());
    if (!reply.isComplete()) return Value("incomplete");
    if (reply.failed()) {
      ADD_FAILURE() << textForm(reply.error());
      return Value("failed");
    }
    return reply.peek();
  }

  // Makes one instance and listens to its events.
  void start() {
    // May be called again for a second instance. From then on command, instance and raise mean the
    // newer one, and a test that still needs the first has to keep its id. A failed ASSERT leaves
    // this helper only, not the test that called it.
    Value reply = ok(global("initialize"));
    ASSERT_TRUE(reply.find("textureId") && reply.find("textureId")->isInt());
    texture_ = reply.find("textureId")->asInt();
    subscription_ =
        channels::EventChannel(messenger_.shell(), protocol::eventsChannelName(texture_))
            .listen([this](const Value& e) { events_.push_back(e); },
                    [this](std::exception_ptr e) { errors_.push_back(e); });
    // The plugin learns of the listener once the loop has run; events raised before that would be
    // lost.
    loop_.runUntilIdle();
    EXPECT_EQ(instance().calls, std::vector<std::string>{"takeFocus"})
        << "a new page takes the keyboard";
    // Cleared so that tests compare against their own calls only, without the takeFocus of the
    // start.
    instance().calls.clear();
  }
  // Throws std::out_of_range once the instance is closed, because closing removes it from live.
  FakeInstance& instance() { return *runtime_.live->at(texture_); }
  // The shared pointer from events is a temporary, so the reference is good just as long as the
  // plugin keeps the events object. Do not hold it across a dispose.
  InstanceEvents& raise() { return *instance().events(); }
  std::vector<Value> takeEvents() {
    // Events reach the listener through the loop, so it runs first. The exchange empties the list,
    // and each call returns what came since the last one.
    loop_.runUntilIdle();
    return std::exchange(events_, {});
  }

  runtime::TestLoop loop_;
  qv::testing::UnhandledErrors unhandled_;
  channels::Messenger messenger_;
  testing::FakeRuntime runtime_;
  testing::FakeSlots slots_;
  // Declared after the messenger, runtime and slots it is built on, so it is destroyed before
  // them. It is optional so that a test can end it or build it anew.
  std::optional<WebView2Plugin> plugin_;
  std::int64_t texture_ = 0;
  runtime::Subscription subscription_;
  std::vector<Value> events_;
  std::vector<std::exception_ptr> errors_;
};

// ---- Global channel ----

TEST_F(WebView2PluginTest, TheVersionIsTheInstalledRuntimesOrAbsent) {
  EXPECT_EQ(ok(global("getWebViewVersion")), Value("131.0.2903.70"));
  // The version is asked of the runtime on every call: a change after the first reply shows in the
  // second.
  runtime_.installed.reset();
  EXPECT_EQ(ok(global("getWebViewVersion")), Value());
}

TEST_F(WebView2PluginTest, InitializeRepliesAFreshTextureIdAndServesItsTwoChannels) {
  EXPECT_EQ(ok(global("initialize")), Value::map({{"textureId", 41}}));
  EXPECT_EQ(ok(global("initialize")), Value::map({{"textureId", 42}}));
  // Both channels of an instance must be served by the time its initialize has answered, since the
  // shell calls and listens as soon as it knows the id.
  for (std::int64_t id : {41, 42}) {
    EXPECT_TRUE(messenger_.native().hasHandler(protocol::instanceChannelName(id))) << id;
    EXPECT_TRUE(messenger_.native().hasHandler(protocol::eventsChannelName(id))) << id;
  }
  EXPECT_EQ(slots_.held, (std::set<std::int64_t>{41, 42}));
  EXPECT_EQ(plugin_->instanceCount(), 2u);
}

TEST_F(WebView2PluginTest, InitializeAnswersOnceTheInstanceIsReady) {
  // The slot is reserved and the instance made at once, so live already holds 41, but the reply
  // and the instance's channel wait for its readiness.
  runtime_.holdReady = true;
  auto reply = global("initialize");
  EXPECT_FALSE(reply.isComplete());
  EXPECT_FALSE(messenger_.native().hasHandler(protocol::instanceChannelName(41)));
  runtime_.live->at(41)->becomeReady();
  loop_.runUntilIdle();
  EXPECT_EQ(ok(reply), Value::map({{"textureId", 41}}));
  EXPECT_TRUE(messenger_.native().hasHandler(protocol::instanceChannelName(41)));
}

TEST_F(WebView2PluginTest, AFailedCreationIsAnErrorReplyWithItsHresultAndLeavesNothing) {
  // Refused at once, and failed later while the controller was being made.
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "late" : "at once");
    runtime::Pending<Value> reply;
    if (late) {
      // A refusal stays set until it is reset; without this the second pass would be refused at
      // once as well and would not reach the later failure.
      runtime_.refuseCreation.reset();
      runtime_.holdReady = true;
      reply = global("initialize");
      // The id reserved last, so the test need not know how many the first pass used.
      runtime_.live->at(slots_.next - 1)->failCreation(testing::kAccessDenied);
      loop_.runUntilIdle();
    } else {
      runtime_.refuseCreation = testing::kAccessDenied;
      reply = global("initialize");
    }
    auto error = errorReplyOf(reply);
    EXPECT_EQ(error.code(), "0x80070005");
    EXPECT_NE(error.message().value_or("").find("0x80070005"), std::string::npos);
    EXPECT_EQ(error.details(), Value(std::int64_t{testing::kAccessDenied}));
    // Both ways must give back the slot, which was taken before the instance was asked for, and
    // must leave no instance and no channel.
    EXPECT_TRUE(slots_.held.empty());
    EXPECT_EQ(plugin_->instanceCount(), 0u);
    EXPECT_FALSE(messenger_.native().hasHandler(protocol::instanceChannelName(slots_.next - 1)));
  }
}

TEST_F(WebView2PluginTest, UnknownGlobalMethodsAreNotImplemented) {
  // A method of the instance channels is unknown on the global one. The shell sees a missing
  // handler, which is different from an error reply.
  auto reply = global("navigate");
  ASSERT_TRUE(reply.failed());
  EXPECT_THROW(std::rethrow_exception(reply.error()), channels::MissingHandlerError);
}

TEST_F(WebView2PluginTest, DisposeClosesTheInstanceReleasesItsSlotAndStopsItsChannels) {
  start();
  // The instance writes its line as it is destroyed, so the log shows that dispose really ended it
  // and did not just forget its id.
  auto closed = runtime_.closed;
  EXPECT_EQ(ok(global("dispose", texture_)), Value());
  EXPECT_EQ(*closed, std::vector<std::string>{"closed 41"});
  EXPECT_TRUE(slots_.held.empty());
  EXPECT_FALSE(messenger_.native().hasHandler(protocol::instanceChannelName(texture_)));
  EXPECT_FALSE(messenger_.native().hasHandler(protocol::eventsChannelName(texture_)));
  auto late = command("loadUrl", "https://a.example/");
  ASSERT_TRUE(late.failed());
  EXPECT_THROW(std::rethrow_exception(late.error()), channels::MissingHandlerError);

  // An id with no instance, twice the same one included, changes nothing.
  EXPECT_EQ(ok(global("dispose", texture_)), Value());
  EXPECT_EQ(ok(global("dispose", 999)), Value());
  EXPECT_EQ(closed->size(), 1u);
  // An id of the wrong type is an error reply, whereas an unknown id is accepted quietly.
  EXPECT_EQ(errorReplyOf(global("dispose", "41")).code(), "error");
}

TEST_F(WebView2PluginTest, DisposeOfOneInstanceLeavesTheOthers) {
  start();
  // Made without start, so texture_ stays 41 and the goBack below goes to the instance that
  // remains.
  ok(global("initialize"));
  ok(global("dispose", 42));
  EXPECT_EQ(*runtime_.closed, std::vector<std::string>{"closed 42"});
  ok(command("goBack"));
  EXPECT_EQ(instance().calls, std::vector<std::string>{"goBack"});
}

TEST_F(WebView2PluginTest, AnInstanceDisposedBeforeItWasReadyFailsItsInitialize) {
  runtime_.holdReady = true;
  auto reply = global("initialize");
  // Disposing destroys the instance, and its destructor fails the readiness that initialize was
  // waiting for. The shell therefore gets an answer and the slot comes back.
  ok(global("dispose", 41));
  loop_.runUntilIdle();
  EXPECT_TRUE(reply.failed());
  EXPECT_TRUE(slots_.held.empty());
}

TEST_F(WebView2PluginTest, ThePluginsEndClosesEveryInstance) {
  start();
  // With the two ready instances and the one still being made, three are open when the plugin
  // ends. The loop has to run after the reset so that the failure of the pending initialize can
  // arrive.
  ok(global("initialize"));
  runtime_.holdReady = true;
  auto pending = global("initialize");
  auto closed = runtime_.closed;
  plugin_.reset();
  loop_.runUntilIdle();
  EXPECT_EQ(closed->size(), 3u);
  EXPECT_TRUE(slots_.held.empty());
  EXPECT_TRUE(pending.failed());
  EXPECT_FALSE(messenger_.native().hasHandler(protocol::kGlobalChannel));
}

// ---- Commands ----

TEST_F(WebView2PluginTest, EachCommandReachesTheInstanceAndRepliesAbsent) {
  start();
  struct Case {
    std::string method;
    Value args;
    std::vector<std::string> calls;
  };
  // Each row gives the calls that must reach the instance, and an empty list means none although
  // the reply is still a success. A size of 640 by 480 at scale 1.5 is 960 by 720 in device
  // pixels, and an empty size is not passed on. The colour -1 is the signed form of ffffffff.
  // Contact 9 never went down, so its later event is dropped. A scroll along both axes takes two
  // wheel inputs.
  const std::vector<Case> cases = {
      {"loadUrl", "https://a.example/", {"navigate https://a.example/"}},
      {"goBack", Value(), {"goBack"}},
      {"setBackgroundColor", -1, {"setBackgroundColor ffffffff"}},
      {"setBackgroundColor", 0x00336699, {"setBackgroundColor 336699"}},
      {"setDefaultContextMenusEnabled", false, {"setDefaultContextMenus hidden"}},
      {"setDefaultContextMenusEnabled", true, {"setDefaultContextMenus shown"}},
      {"setPopupWindowPolicy", 2, {}},
      {"setSize", Value::list({640.0, 480.0, 1.5}), {"setBounds 960x720 @1.5"}},
      {"setSize", Value::list({0.0, 0.0, 1.0}), {}},
      {"setCursorPos", Value::list({10.0, 20.0}), {"sendMouse"}},
      {"setPointerButton", Value::map({{"button", 1}, {"isDown", true}}), {"sendMouse"}},
      {"setPointerButton", Value::map({{"button", 0}, {"isDown", true}}), {}},
      {"setPointerUpdate", Value::list({3, 1, 1.0, 2.0, 0.0, 1.0}), {"sendTouch"}},
      {"setPointerUpdate", Value::list({9, 5, 1.0, 2.0, 0.0, 1.0}), {}},
      {"setScrollDelta", Value::list({0.0, -100.0}), {"sendMouse"}},
      {"setScrollDelta", Value::list({5.0, -100.0}), {"sendMouse", "sendMouse"}},
  };
  for (const auto& c : cases) {
    instance().calls.clear();
    EXPECT_EQ(ok(command(c.method, c.args)), Value()) << c.method;
    EXPECT_EQ(instance().calls, c.calls) << c.method << " " << toDebugString(c.args);
  }
}

TEST_F(WebView2PluginTest, AddedScriptsReplyTheRuntimesIdOrAbsent) {
  start();
  auto first = command("addScriptToExecuteOnDocumentCreated", "window.a = 1;");
  // The reply waits for the runtime's answer, so the shell gets the id under which the script was
  // really added.
  EXPECT_FALSE(first.isComplete());
  instance().finishScript("{A1}");
  loop_.runUntilIdle();
  EXPECT_EQ(ok(first), Value("{A1}"));
  auto second = command("addScriptToExecuteOnDocumentCreated", "window.b = 1;");
  // An empty id from the runtime reaches the shell as an absent value, not as empty text.
  instance().finishScript("");
  loop_.runUntilIdle();
  EXPECT_EQ(ok(second), Value());
  auto third = command("addScriptToExecuteOnDocumentCreated", "window.c = 1;");
  // This failure arrives after the call was accepted, unlike one armed with failNext, so the call
  // is still among those recorded below.
  instance().failScript(testing::kInvalidArgument);
  loop_.runUntilIdle();
  EXPECT_EQ(errorReplyOf(third).code(), "0x80070057");
  EXPECT_EQ(instance().calls,
            (std::vector<std::string>{"addScript window.a = 1;", "addScript window.b = 1;",
                                      "addScript window.c = 1;"}));
}

TEST_F(WebView2PluginTest, ARuntimeRefusalIsAnErrorReplyWithItsHresult) {
  start();
  struct Case {
    std::string operation;
    std::string method;
    Value args;
  };
  // The first name is the fake's operation, the second the shell's method, and several differ. The
  // arguments must get as far as the runtime: a scroll of 1 gives a wheel turn of 1.2, rounded to
  // 1 and sent, while one of 0.1 would send nothing and leave the armed failure unused.
  const std::vector<Case> cases = {
      {"navigate", "loadUrl", "bad"},
      {"goBack", "goBack", Value()},
      {"addScript", "addScriptToExecuteOnDocumentCreated", "x"},
      {"setBackgroundColor", "setBackgroundColor", 0x10203040},
      {"setDefaultContextMenus", "setDefaultContextMenusEnabled", true},
      {"setBounds", "setSize", Value::list({10.0, 10.0, 1.0})},
      {"sendMouse", "setCursorPos", Value::list({1.0, 1.0})},
      {"sendMouse", "setScrollDelta", Value::list({0.0, 1.0})},
      {"sendTouch", "setPointerUpdate", Value::list({1, 1, 1.0, 1.0, 1.0, 1.0})},
  };
  for (const auto& c : cases) {
    instance().failNext(c.operation, testing::kInvalidArgument);
    auto error = errorReplyOf(command(c.method, c.args));
    EXPECT_EQ(error.code(), "0x80070057") << c.method;
    // The text names the runtime's operation and not the shell's method, because it comes from the
    // thrown error unchanged.
    EXPECT_EQ(error.message(), c.operation + " failed (0x80070057)") << c.method;
    EXPECT_EQ(error.details(), Value(std::int64_t{testing::kInvalidArgument})) << c.method;
  }
}

TEST_F(WebView2PluginTest, BadArgumentsAreErrorRepliesNamingThemAndReachNothing) {
  start();
  struct Case {
    std::string method;
    Value args;
    std::string message;
  };
  // Arguments are checked before anything is sent. The text begins with the method and says what
  // was wrong, such as the type, the number of items or the missing key, so that the shell's side
  // can find its mistake.
  const std::vector<Case> cases = {
      {"loadUrl", 5, "loadUrl: the argument is an integer, expected text"},
      {"setSize", Value::list({1.0, 2.0}), "setSize: takes a list of 3, got 2 items"},
      {"setPointerButton", Value::map({{"button", 1}}),
       "setPointerButton: \"isDown\" is absent, expected a boolean"},
      {"setPointerUpdate", Value::list({1, 2, 0.0, 0.0, 0.0, 0.0}),
       "setPointerUpdate: no pointer event kind has the number 2"},
      {"setPointerUpdate", Value::list({-1, 1, 0.0, 0.0, 0.0, 0.0}),
       "setPointerUpdate: pointer id -1 is out of range"},
      {"setBackgroundColor", "white",
       "setBackgroundColor: the argument is text, expected an integer"},
  };
  for (const auto& c : cases) {
    auto error = errorReplyOf(command(c.method, c.args));
    EXPECT_EQ(error.code(), "error") << c.method;
    EXPECT_EQ(error.message(), c.message);
  }
  EXPECT_TRUE(instance().calls.empty());
  // This method goes the other way, from the plugin to the shell, so the plugin has no handler for
  // it.
  auto unknown = command("permissionRequested", Value::map({}));
  ASSERT_TRUE(unknown.failed());
  EXPECT_THROW(std::rethrow_exception(unknown.error()), channels::MissingHandlerError);
}

TEST_F(WebView2PluginTest, MouseCommandsCarryDevicePixelsHeldButtonsAndDoubleClicks) {
  start();
  // The scale comes with the size and must be set first: (10, 20) at 1.5 is the point (15, 30),
  // which all later inputs repeat.
  ok(command("setSize", Value::list({640.0, 480.0, 1.5})));
  ok(command("setCursorPos", Value::list({10.0, 20.0})));
  // The clock is not advanced between the two presses, so the second counts as a double click.
  for (int i = 0; i < 2; ++i) {
    ok(command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}})));
    ok(command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}})));
  }
  ok(command("setScrollDelta", Value::list({0.0, -100.0})));
  const PixelPoint at{15, 30};
  EXPECT_EQ(instance().mouse, (std::vector<MouseInput>{
                                  {MouseEventKind::move, 0, 0, at},
                                  {MouseEventKind::leftButtonDown, kLeftButtonHeld, 0, at},
                                  {MouseEventKind::leftButtonUp, 0, 0, at},
                                  {MouseEventKind::leftButtonDoubleClick, kLeftButtonHeld, 0, at},
                                  {MouseEventKind::leftButtonUp, 0, 0, at},
                                  {MouseEventKind::wheel, 0, -120, at}}));
}

// ---- Events ----

TEST_F(WebView2PluginTest, WhatTheInstanceReportsArrivesAsItsEventMap) {
  start();
  struct Case {
    const char* name;
    std::function<void(InstanceEvents&)> raise;
    std::vector<Value> expected;
  };
  // All rows run in turn on one instance, so what a row leaves behind is there for the next. In
  // loadingStateChanged, 1 means loading and 2 finished; a failure adds onLoadError after the 2.
  // Error numbers outside the known range, such as 23 and -4, are sent as 0, and a cancelled
  // navigation, 14, reports no error at all.
  const std::vector<Case> cases = {
      {"started",
       [](InstanceEvents& e) { e.navigationStarting({"https://a.example/p"}); },
       {event("loadingStateChanged", 1)}},
      {"source",
       [](InstanceEvents& e) { e.sourceChanged("https://a.example/p"); },
       {event("urlChanged", "https://a.example/p")}},
      {"completed",
       [](InstanceEvents& e) { e.navigationCompleted(std::nullopt); },
       {event("loadingStateChanged", 2)}},
      {"failed",
       [](InstanceEvents& e) { e.navigationCompleted(13); },
       {event("loadingStateChanged", 2), event("onLoadError", 13)}},
      {"failedUnknown",
       [](InstanceEvents& e) { e.navigationCompleted(23); },
       {event("loadingStateChanged", 2), event("onLoadError", 0)}},
      {"failedNegative",
       [](InstanceEvents& e) { e.navigationCompleted(-4); },
       {event("loadingStateChanged", 2), event("onLoadError", 0)}},
      {"canceled",
       [](InstanceEvents& e) { e.navigationCompleted(14); },
       {event("loadingStateChanged", 2)}},
      // A navigation that turned into a download ends as aborted: no error.
      {"abortedByADownload",
       [](InstanceEvents& e) {
         e.navigationStarting({"https://a.example/f.pdf"});
         // Refused here, where there is no download folder.
         e.downloadStarting({"https://a.example/f.pdf", "C:\\f.pdf", 0});
         // The same 9 is an error in the next row. Here the download that started since
         // navigationStarting accounts for it.
         e.navigationCompleted(9);
       },
       {event("loadingStateChanged", 1), download(2, "https://a.example/f.pdf"),
        event("loadingStateChanged", 2)}},
      // The next navigation's aborted connection is a failure again.
      {"abortedConnection",
       [](InstanceEvents& e) {
         // A new navigation makes the plugin forget the earlier download; otherwise a real aborted
         // connection would go unreported from then on.
         e.navigationStarting({"https://a.example/p"});
         e.navigationCompleted(9);
       },
       {event("loadingStateChanged", 1), event("loadingStateChanged", 2), event("onLoadError", 9)}},
      {"history",
       [](InstanceEvents& e) {
         e.historyChanged({true, false});
       },
       {event("historyChanged", Value::map({{"canGoBack", true}, {"canGoForward", false}}))}},
      {"title", [](InstanceEvents& e) { e.titleChanged("Home"); }, {event("titleChanged", "Home")}},
      {"security",
       [](InstanceEvents& e) { e.securityStateChanged("secure"); },
       {event("securityStateChanged", "secure")}},
      {"cursor",
       [](InstanceEvents& e) { e.cursorChanged(32649); },
       {event("cursorChanged", "click")}},
      {"message",
       [](InstanceEvents& e) { e.webMessageReceived("{\"a\":1}"); },
       {event("webMessageReceived", "{\"a\":1}")}},
      {"fullScreen",
       [](InstanceEvents& e) { e.fullScreenChanged(protocol::FullScreen::entered); },
       {event("containsFullScreenElementChanged", true)}},
      {"focus",
       [](InstanceEvents& e) { e.focusChanged(protocol::Focus::gained); },
       {event("focus", true)}},
      {"blur",
       [](InstanceEvents& e) { e.focusChanged(protocol::Focus::lost); },
       {event("focus", false)}},
      {"download",
       [](InstanceEvents& e) {
         e.downloadChanged(
             {DownloadState::completed, "https://a.example/f.pdf", "C:\\f.pdf", 5, 5});
       },
       {download(2, "https://a.example/f.pdf", "C:\\f.pdf", 5, 5)}},
      {"processFailed", [](InstanceEvents& e) { e.processFailed(); }, {event("onLoadError", 16)}},
  };
  for (const auto& c : cases) {
    // The call raises the row's events straight on the plugin's object, the way an instance would.
    c.raise(raise());
    EXPECT_EQ(takeEvents(), c.expected) << c.name;
  }
  // Failed loads are ordinary events, so the listener's error side must have heard nothing.
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WebView2PluginTest, CursorsOutsideTheSystemTableAreTheBasicArrowAndSentOnChangeOnly) {
  start();
  // Repeats are judged by name and not by id: 32513 twice is one "text", and 0, 77 and 32512 are
  // all the basic arrow and so one "basic".
  for (std::uint32_t id : {32513u, 32513u, 0u, 77u, 32512u, 32649u}) raise().cursorChanged(id);
  EXPECT_EQ(takeEvents(),
            (std::vector<Value>{event("cursorChanged", "text"), event("cursorChanged", "basic"),
                                event("cursorChanged", "click")}));
}

// A cursor the page drew has no name: the basic arrow goes to the shell once, but the window
// hears of every change, so that it shows each drawn cursor under a still pointer.
TEST_F(WebView2PluginTest, TheWindowHearsOfEveryCursorChangeAlsoWithoutANewName) {
  int told = 0;
  // A Desktop is handed over when the plugin is built, so the fixture's plugin is replaced, and
  // this must happen before start makes the instance.
  plugin_.reset();
  Desktop desktop;
  desktop.cursorChanged = [&] { ++told; };
  plugin_.emplace(messenger_.native(), runtime_, slots_, std::move(desktop));
  start();
  for (std::uint32_t id : {0u, 0u, 32512u}) raise().cursorChanged(id);
  // Three changes, three calls, though all of them have the same name and so make a single event.
  EXPECT_EQ(told, 3);
  EXPECT_EQ(takeEvents(), (std::vector<Value>{event("cursorChanged", "basic")}));
}

TEST_F(WebView2PluginTest, AFailureInsideAnEventHandlerIsAnErrorEventWithItsCode) {
  start();
  // Goes to the listener as an error and not as an event map. The stream stays open after it, as
  // the title raised at the end shows.
  raise().failed(HResultError(static_cast<std::int32_t>(0x8007139Fu), "get_Source"));
  loop_.runUntilIdle();
  ASSERT_EQ(errors_.size(), 1u);
  try {
    std::rethrow_exception(errors_[0]);
  } catch (const channels::PlatformError& e) {
    EXPECT_EQ(e.code(), "0x8007139F");
    EXPECT_EQ(e.message(), "get_Source failed (0x8007139F)");
    EXPECT_EQ(e.details(), Value(std::int64_t{static_cast<std::int32_t>(0x8007139Fu)}));
  }
  raise().titleChanged("still listening");
  EXPECT_EQ(takeEvents(), std::vector<Value>{event("titleChanged", "still listening")});
}

TEST_F(WebView2PluginTest, AWebMessageOverTheLimitIsAnErrorEventNamingItsSize) {
  start();
  // The two quotes count as well, so this is exactly the largest message allowed, and it must
  // pass.
  const std::string atLimit = "\"" + std::string(protocol::kMaxWebMessageBytes - 2, 'a') + "\"";
  raise().webMessageReceived(atLimit);
  EXPECT_EQ(takeEvents(), std::vector<Value>{event("webMessageReceived", atLimit)});
  // One space more makes 1048577 bytes, one over the limit.
  raise().webMessageReceived(atLimit + " ");
  // The runtime's side measures a message before it copies it, and drops it as well.
  raise().webMessageTooLarge(5'000'000);
  loop_.runUntilIdle();
  // An oversized message is reported as an error alone; no part of it arrives as an event.
  EXPECT_TRUE(takeEvents().empty());
  ASSERT_EQ(errors_.size(), 2u);
  const char* const expected[] = {
      "The page sent a web message of 1048577 bytes; the limit is 1048576 bytes.",
      "The page sent a web message of 5000000 bytes; the limit is 1048576 bytes."};
  for (int i = 0; i < 2; ++i) {
    try {
      std::rethrow_exception(errors_[i]);
    } catch (const channels::PlatformError& e) {
      EXPECT_EQ(e.code(), "webMessageTooLarge");
      EXPECT_EQ(e.message(), expected[i]);
    }
  }
  // The page can go on sending after it has exceeded the limit.
  raise().webMessageReceived("[1]");
  EXPECT_EQ(takeEvents(), std::vector<Value>{event("webMessageReceived", "[1]")});
}

TEST_F(WebView2PluginTest, NothingIsSentBeforeTheShellListensOrAfterItCancels) {
  start();
  subscription_.cancel();
  // The cancellation travels through the messenger too, so the loop must run before the plugin
  // knows that nobody listens.
  loop_.runUntilIdle();
  raise().titleChanged("unheard");
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(WebView2PluginTest, NewWindowsFollowThePopupPolicy) {
  start();
  struct Case {
    std::optional<int> policy;  // absent: never set
    std::string url;
    NewWindowAction action;
    std::vector<std::string> calls;
  };
  // The policy stays in force from row to row, so the row without one has to come first. Policy 2
  // loads the address in the same view, but just for web addresses: blank, script and empty ones
  // go nowhere. Policy 9 follows 2, and the missing navigate shows that an unknown number does not
  // leave the old policy working.
  const std::vector<Case> cases = {
      {std::nullopt, "https://b.example/", NewWindowAction::suppress, {}},
      {0, "https://b.example/", NewWindowAction::open, {}},
      {1, "https://b.example/", NewWindowAction::suppress, {}},
      {2, "https://b.example/", NewWindowAction::suppress, {"navigate https://b.example/"}},
      {2, "about:blank", NewWindowAction::suppress, {}},
      {2, "javascript:alert(1)", NewWindowAction::suppress, {}},
      {2, "", NewWindowAction::suppress, {}},
      {9, "https://b.example/", NewWindowAction::suppress, {}},
  };
  for (const auto& c : cases) {
    if (c.policy) ok(command("setPopupWindowPolicy", *c.policy));
    instance().calls.clear();
    EXPECT_EQ(raise().newWindowRequested(c.url, Initiator::page), c.action) << c.url;
    EXPECT_EQ(instance().calls, c.calls) << c.url;
  }
}

TEST_F(WebView2PluginTest, WithTheServicesAddressesGivenForeignNavigationsAreCancelled) {
  plugin_.reset();
  // The first member of Desktop tells the service's own addresses from foreign ones. The slash at
  // the end of the prefix closes the host name, so a longer host that begins the same way does not
  // match.
  plugin_.emplace(messenger_.native(), runtime_, slots_, Desktop{[](const std::string& url) {
                    return url.rfind("https://a.example/", 0) == 0;
                  }});
  start();
  struct Case {
    NavigationStart start;
    NavigationAction action;
  } cases[] = {
      {{"https://a.example/next", false}, NavigationAction::proceed},
      {{"https://a.example/next", true}, NavigationAction::proceed},
      {{"https://outside.example/", false}, NavigationAction::cancel},
      {{"https://outside.example/", true}, NavigationAction::cancel},
      {{"data:text/html,x", false}, NavigationAction::cancel},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(raise().navigationStarting(c.start), c.action) << c.start.url;
    const auto told = takeEvents();
    // A cancelled navigation must send nothing, or the shell would show a loading state that no
    // completion ends.
    EXPECT_EQ(told.size(), c.action == NavigationAction::proceed ? 1u : 0u)
        << c.start.url << ": a cancelled navigation never starts loading";
  }
}

// A foreign web address leaves for the default browser only after the user's press in the
// page that the plugin passed on, fresh, and the runtime's word that the user asked; one
// address per press. Everything else foreign stays out of the view and goes nowhere.
TEST_F(WebView2PluginTest, AForeignAddressTheUserClickedGoesToTheDefaultBrowserOnce) {
  // Collects what would go to the default browser, by way of the second member of Desktop.
  std::vector<std::string> opened;
  plugin_.reset();
  plugin_.emplace(
      messenger_.native(), runtime_, slots_,
      Desktop{[](const std::string& url) { return url.rfind("https://a.example/", 0) == 0; },
              [&](const std::string& url) { opened.push_back(url); }});
  start();
  ok(command("setSize", Value::list({640.0, 480.0, 1.0})));
  const auto press = [&] {
    ok(command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}})));
    ok(command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}})));
  };
  // Sets the initiator apart from the address, because the outcome depends on the two together
  // with the press.
  const auto navigate = [&](const char* url, Initiator by) {
    NavigationStart start{url};
    start.initiator = by;
    return raise().navigationStarting(start);
  };

  EXPECT_EQ(navigate("https://outside.example/a", Initiator::user), NavigationAction::cancel)
      << "no press: the runtime's word alone lets nothing out";
  press();
  EXPECT_EQ(navigate("https://outside.example/b", Initiator::page), NavigationAction::cancel)
      << "a script's navigation after a press";
  // The script's navigation was refused without using up the press, so this one still goes out.
  // The next finds the press spent.
  EXPECT_EQ(navigate("https://outside.example/c", Initiator::user), NavigationAction::cancel);
  EXPECT_EQ(navigate("https://outside.example/d", Initiator::user), NavigationAction::cancel)
      << "one address per press";
  EXPECT_EQ(opened, std::vector<std::string>{"https://outside.example/c"});

  // New windows: under the desktop policy an own address loads in the view.
  ok(command("setPopupWindowPolicy", 1));
  // The fixture's plain plugin suppresses every new window under policy 1. With the own addresses
  // known, one of them is loaded in the present view instead, even when a script asked for it.
  instance().calls.clear();
  EXPECT_EQ(raise().newWindowRequested("https://a.example/x", Initiator::page),
            NewWindowAction::suppress);
  EXPECT_EQ(instance().calls, std::vector<std::string>{"navigate https://a.example/x"});
  press();
  EXPECT_EQ(raise().newWindowRequested("https://outside.example/e", Initiator::user),
            NewWindowAction::suppress);
  // New windows spend the press just as navigations do, so the second address after one press is
  // dropped.
  EXPECT_EQ(raise().newWindowRequested("https://outside.example/f", Initiator::user),
            NewWindowAction::suppress);
  press();
  // A fresh press and a user's request are not enough: an address that is no web address is not
  // handed to the browser, and opened still holds two entries.
  EXPECT_EQ(raise().newWindowRequested("javascript:alert(1)", Initiator::user),
            NewWindowAction::suppress);
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://outside.example/c", "https://outside.example/e"}));

  // The press belonged to the document the view leaves.
  press();
  // A navigation that proceeds discards the press, so the next document cannot use a click that
  // was made in the one before it.
  EXPECT_EQ(navigate("https://a.example/next", Initiator::user), NavigationAction::proceed);
  EXPECT_EQ(navigate("https://outside.example/g", Initiator::user), NavigationAction::cancel);
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(WebView2PluginTest, TheBackKeysInAPageReachTheShellsBackHandling) {
  int backs = 0;
  plugin_.reset();
  // The third member of Desktop hears of back keys. They go straight to it, once for each key, and
  // make no event on the channel.
  plugin_.emplace(messenger_.native(), runtime_, slots_,
                  Desktop{nullptr, nullptr, [&] { ++backs; }});
  start();
  raise().backRequested();
  raise().backRequested();
  EXPECT_EQ(backs, 2);
  EXPECT_TRUE(takeEvents().empty());
}

// ---- Script dialogs ----

class ScriptDialogs : public WebView2PluginTest {
 protected:
  // A null presenter is allowed and stands for a desktop without dialogs of its own.
  void startWithDialogs(DialogPresenter* presenter) {
    plugin_.reset();
    Desktop desktop;
    desktop.dialogs = presenter;
    plugin_.emplace(messenger_.native(), runtime_, slots_, std::move(desktop));
    start();
  }
  // The answer returned is complete already when the plugin decided by itself, and otherwise waits
  // for the dialog to be answered or taken off.
  runtime::Pending<JsDialogAnswer> open(JsDialogKind kind, std::string message = "Sure?") {
    auto answer = raise().scriptDialogOpening({kind, std::move(message), "", "https://a.test"});
    loop_.runUntilIdle();
    return answer;
  }
  // Absent while no answer has come or when it failed, so comparing with a choice fails the test
  // without peeking at a missing value.
  static std::optional<JsDialogChoice> choiceOf(const runtime::Pending<JsDialogAnswer>& answer) {
    if (!answer.isComplete() || answer.failed()) return std::nullopt;
    return answer.peek().choice;
  }

  browser_plugin::testing::RecordingDialogs dialogs_;
};

TEST_F(ScriptDialogs, AreTheAppsOwnAndThePageWaitsForTheUsersAnswer) {
  startWithDialogs(&dialogs_);
  auto answer =
      raise().scriptDialogOpening({JsDialogKind::prompt, "Your name?", "Ann", "https://a.test"});
  loop_.runUntilIdle();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  const JsDialogRequest& asked = dialogs_.shown[0]->request;
  EXPECT_EQ(asked.kind, JsDialogKind::prompt);
  EXPECT_EQ(asked.message, "Your name?");
  EXPECT_EQ(asked.defaultText, "Ann");
  EXPECT_EQ(asked.origin, "https://a.test");
  // The first dialog of a page does not offer to stop further ones; that comes when they follow
  // closely.
  EXPECT_FALSE(asked.offerToBlock);
  EXPECT_FALSE(answer.isComplete()) << "not before the user answers";
  // The answer goes back to the page with its text, and the dialog leaves the screen.
  dialogs_.shown[0]->answer({JsDialogChoice::accept, "Bob"});
  loop_.runUntilIdle();
  ASSERT_TRUE(answer.isComplete());
  EXPECT_EQ(answer.peek().choice, JsDialogChoice::accept);
  EXPECT_EQ(answer.peek().text, "Bob");
  EXPECT_FALSE(dialogs_.shown[0]->onScreen);
  EXPECT_TRUE(takeEvents().empty()) << "the shell's channel hears nothing of it";
}

TEST_F(ScriptDialogs, WithoutTheAppsDialogsAlertsAndLeavingAreAcceptedAndQuestionsDenied) {
  startWithDialogs(nullptr);
  // A page stands still while its dialog is open, so with nobody to show one each kind needs an
  // answer at once. Alerts and leaving the page go ahead, while questions get no.
  const std::pair<JsDialogKind, JsDialogChoice> cases[] = {
      {JsDialogKind::alert, JsDialogChoice::accept},
      {JsDialogKind::confirm, JsDialogChoice::cancel},
      {JsDialogKind::prompt, JsDialogChoice::cancel},
      {JsDialogKind::beforeUnload, JsDialogChoice::accept},
  };
  for (const auto& [kind, choice] : cases) {
    EXPECT_EQ(choiceOf(open(kind)), choice) << static_cast<int>(kind);
  }
}

TEST_F(ScriptDialogs, ADialogTakenOffOrWhosePageFailedIsAnsweredNoNeverLeftWaiting) {
  startWithDialogs(&dialogs_);
  auto first = open(JsDialogKind::confirm);
  auto second = open(JsDialogKind::confirm, "Again?");  // the page holds one at a time
  // Opening the second dialog took the first one off and answered it with cancel, so at most one
  // per page is on the screen.
  EXPECT_EQ(choiceOf(first), JsDialogChoice::cancel);
  EXPECT_FALSE(dialogs_.shown[0]->onScreen);
  EXPECT_TRUE(dialogs_.shown[1]->onScreen);
  // The failed browser process ends the dialog that is still open, and the answer given to it
  // afterwards must not reach anything.
  raise().processFailed();
  loop_.runUntilIdle();
  EXPECT_EQ(choiceOf(second), JsDialogChoice::cancel);
  EXPECT_FALSE(dialogs_.shown[1]->onScreen);
  dialogs_.shown[1]->answer({JsDialogChoice::accept, {}});  // too late: changes nothing
  auto third = open(JsDialogKind::alert);
  // Closing the view answers the open dialog as well, so its pending answer does not outlive the
  // instance unanswered.
  ok(global("dispose", texture_));
  EXPECT_EQ(choiceOf(third), JsDialogChoice::cancel) << "the view went";
  EXPECT_FALSE(dialogs_.shown[2]->onScreen);
}

TEST_F(ScriptDialogs, APageThatFloodsTheUserCanBeStoppedUntilAnotherDocumentLoads) {
  startWithDialogs(&dialogs_);
  auto answerLast = [&](JsDialogAnswer answer) {
    dialogs_.shown.back()->answer(answer);
    loop_.runUntilIdle();
  };
  open(JsDialogKind::alert);
  answerLast({JsDialogChoice::accept, {}});
  // No time has passed since the first dialog, so this one counts as part of a flood and carries
  // the offer to block.
  open(JsDialogKind::alert);
  EXPECT_TRUE(dialogs_.shown.back()->request.offerToBlock) << "right after the last one";
  // The last field is the user's choice to block the page from now on.
  answerLast({JsDialogChoice::cancel, {}, true});
  // Stopped: answered unasked, no to questions and yes to leaving.
  EXPECT_EQ(choiceOf(open(JsDialogKind::confirm)), JsDialogChoice::cancel);
  // A blocked page may still be left: had this been answered no as well, the user could not get
  // away from it.
  EXPECT_EQ(choiceOf(open(JsDialogKind::beforeUnload)), JsDialogChoice::accept);
  EXPECT_EQ(dialogs_.shown.size(), 2u);
  // A navigation that did not load (cancelled, failed) leaves the same document.
  raise().navigationCompleted(
      static_cast<std::int64_t>(protocol::WebErrorStatus::operationCanceled));
  raise().navigationCompleted(static_cast<std::int64_t>(protocol::WebErrorStatus::timeout));
  EXPECT_EQ(choiceOf(open(JsDialogKind::confirm)), JsDialogChoice::cancel);
  EXPECT_EQ(dialogs_.shown.size(), 2u);
  // A load without an error brings another document and lifts the block.
  raise().navigationCompleted(std::nullopt);
  // The flood guard counts recent dialogs apart from the block. Its window has to pass too, or the
  // next dialog would again offer to block.
  loop_.advance(DialogFloodGuard::kWindow + std::chrono::seconds(1));
  auto welcome = open(JsDialogKind::confirm);
  ASSERT_EQ(dialogs_.shown.size(), 3u);
  EXPECT_FALSE(dialogs_.shown.back()->request.offerToBlock);
  EXPECT_FALSE(welcome.isComplete());
}

// Shift and Ctrl held while the mouse moves, presses or scrolls go with it (a Shift+click
// extends a selection, Ctrl+wheel zooms a map).
TEST_F(WebView2PluginTest, MouseAndWheelInputCarryTheModifiersHeldNow) {
  int held = 0;
  plugin_.reset();
  Desktop desktop;
  // Asked anew for each input: the rows change held while the plugin stays the same.
  desktop.heldModifiers = [&] { return held; };
  plugin_.emplace(messenger_.native(), runtime_, slots_, std::move(desktop));
  start();
  const struct {
    int held;
    std::uint32_t flags;
  } rows[] = {
      {0, 0},
      {ui::kShiftModifier, kShiftHeld},
      {ui::kControlModifier, kControlHeld},
      {ui::kShiftModifier | ui::kControlModifier | ui::kAltModifier, kShiftHeld | kControlHeld},
  };
  for (const auto& row : rows) {
    held = row.held;
    instance().mouse.clear();
    ok(command("setCursorPos", Value::list({10.0, 20.0})));
    ok(command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}})));
    ok(command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}})));
    ok(command("setScrollDelta", Value::list({0.0, -100.0})));
    // In order: the move, the press, the release and the wheel.
    ASSERT_EQ(instance().mouse.size(), 4u) << row.held;
    const std::uint32_t modifiers = kShiftHeld | kControlHeld;
    for (const MouseInput& input : instance().mouse) {
      EXPECT_EQ(input.heldButtons & modifiers, row.flags) << row.held;
    }
    // The modifiers are added to the button bits and do not replace them; input 1 is the press.
    EXPECT_EQ(instance().mouse[1].heldButtons & kLeftButtonHeld, kLeftButtonHeld);
  }
}

TEST_F(WebView2PluginTest, ThePointerLeavingTheWindowLeavesEveryPage) {
  start();
  // The second start moves texture_ and instance to the newer page, so the first is kept by its
  // id.
  const std::int64_t first = texture_;
  start();
  ok(command("setSize", Value::list({100.0, 100.0, 2.0})));
  ok(command("setCursorPos", Value::list({10.0, 20.0})));
  ok(command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}})));
  plugin_->pointerLeft();
  // The position and the held button come from the tracker's last state: (10, 20) at scale 2 is
  // (20, 40).
  const MouseInput left = instance().mouse.back();
  EXPECT_EQ(left.kind, MouseEventKind::leave);
  EXPECT_EQ(left.point, (PixelPoint{20, 40})) << "where it was last, in device pixels";
  EXPECT_EQ(left.heldButtons, kLeftButtonHeld) << "a press may go on outside";
  // The first page had no mouse input at all and is told nevertheless, since the pointer may not
  // be over any page now.
  ASSERT_FALSE(runtime_.live->at(first)->mouse.empty());
  EXPECT_EQ(runtime_.live->at(first)->mouse.back().kind, MouseEventKind::leave);
}

// ---- Full screen ----

TEST_F(WebView2PluginTest, APagesFullScreenFillsTheWindowUntilItLeavesGoesOrEscapeIsPressed) {
  // Logs what the window is told. The counts below rise by two for every stay in full screen, one
  // entry for filling and one for going back, and any repeated order would upset them.
  std::vector<std::string> fills;
  plugin_.reset();
  Desktop desktop;
  desktop.fillWindow = [&](host::WindowFill fill) {
    fills.push_back(fill == host::WindowFill::fullScreen ? "full screen" : "windowed");
  };
  plugin_.emplace(messenger_.native(), runtime_, slots_, std::move(desktop));
  start();
  const std::int64_t first = texture_;
  raise().fullScreenChanged(protocol::FullScreen::entered);
  EXPECT_EQ(takeEvents(), std::vector<Value>{event("containsFullScreenElementChanged", true)});
  raise().fullScreenChanged(protocol::FullScreen::left);
  EXPECT_EQ(fills, (std::vector<std::string>{"full screen", "windowed"}));
  // Escape brings the window back even while the page stays in full screen.
  raise().fullScreenChanged(protocol::FullScreen::entered);
  // The first Escape gives the window back. The second one, the window's own and the page's late
  // leaving find it windowed already and add nothing: entries 3 and 4.
  raise().escapePressed();
  raise().escapePressed();
  plugin_->leaveFullScreen();  // the window's own Escape: already out
  raise().fullScreenChanged(protocol::FullScreen::left);
  EXPECT_EQ(fills.size(), 4u);
  // The window's Escape, when the window has the keyboard.
  raise().fullScreenChanged(protocol::FullScreen::entered);
  // Again the window goes back once, and the page's own leaving afterwards is not told a second
  // time: entries 5 and 6.
  plugin_->leaveFullScreen();
  raise().fullScreenChanged(protocol::FullScreen::left);
  EXPECT_EQ(fills.size(), 6u);
  // Its browser failing takes the page out too.
  raise().fullScreenChanged(protocol::FullScreen::entered);
  // With its process gone the page cannot report that it left, so the failure itself must give the
  // window back.
  raise().processFailed();
  EXPECT_EQ(fills.size(), 8u);
  // The page that entered last owns the window; another leaving does not take it back.
  raise().fullScreenChanged(protocol::FullScreen::entered);
  // From here on raise means the second page. Its entering adds no entry, because the window is
  // filled already, but it takes over as the owner.
  start();
  raise().fullScreenChanged(protocol::FullScreen::entered);
  runtime_.live->at(first)->events()->fullScreenChanged(protocol::FullScreen::left);
  EXPECT_EQ(fills.size(), 9u);
  // Disposing the owner gives the window back: the tenth and last entry.
  ok(global("dispose", texture_));
  ASSERT_EQ(fills.size(), 10u);
  // Filling and going back must alternate, starting with filling.
  for (std::size_t i = 0; i < fills.size(); ++i) {
    EXPECT_EQ(fills[i], i % 2 == 0 ? "full screen" : "windowed") << i;
  }
}

// ---- Downloads ----

class Downloads : public WebView2PluginTest {
 protected:
  static constexpr const char* kUrl = "https://a.example/f";

  // The base constructor has already built a plugin without a folder. It is replaced here, when
  // folder_ and notices_ exist and can be pointed to.
  void SetUp() override {
    plugin_.reset();
    Desktop desktop;
    desktop.downloads = &folder_;
    desktop.downloadNotices = &notices_;
    plugin_.emplace(messenger_.native(), runtime_, slots_, std::move(desktop));
    start();
  }
  // A press of its own: later than the one before.
  void press() {
    // Downloads are limited per press and a press grows stale, so the clock moves on to let each
    // press count as a new one.
    loop_.advance(std::chrono::milliseconds(300));
    ok(command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}})));
    ok(command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}})));
  }
  DownloadPlan begin(const std::string& suggested, std::int64_t total = 0) {
    // Raises the event as the instance would; the plan returned says whether to go ahead and under
    // which path to save.
    return raise().downloadStarting({kUrl, suggested, total});
  }
  std::string file(const std::string& name) {
    return std::string(testing::FakeDownloadFolder::kFolder) + "\\" + name;
  }

  testing::FakeDownloadFolder folder_;
  browser_plugin::testing::RecordingNotices notices_;
};

TEST_F(Downloads, AfterAPressEachIsSavedUnderItsPlainNumberedNameAndTheUserTold) {
  press();
  // The folder in the suggestion is dropped and just the last part of the path is used, inside the
  // Downloads folder.
  const DownloadPlan plan = begin("C:\\Temp\\report.pdf", 10);
  ASSERT_EQ(plan.action, DownloadAction::proceed);
  EXPECT_EQ(plan.resultPath, file("report.pdf"));
  raise().downloadChanged({DownloadState::inProgress, kUrl, plan.resultPath, 4, 10});
  // The test writes the content the browser would have written, so the entry is no longer an empty
  // reserved name.
  folder_.files[plan.resultPath] = 10;
  raise().downloadChanged({DownloadState::completed, kUrl, plan.resultPath, 10, 10});
  EXPECT_EQ(takeEvents(), (std::vector<Value>{download(0, kUrl, file("report.pdf"), 0, 10),
                                              download(1, kUrl, file("report.pdf"), 4, 10),
                                              download(2, kUrl, file("report.pdf"), 10, 10)}));
  EXPECT_EQ(notices_.paths, std::vector<std::string>{file("report.pdf")});
  // What a page may name a download never leaves the folder, names a device or a stream, or
  // takes an existing file.
  const std::pair<std::string, std::string> names[] = {
      {"..\\..\\x.exe", "x.exe"},
      {"CON", "_CON"},
      {"a:b", "a_b"},
      {std::string(300, 'n'), std::string(200, 'n')},
      {"report.pdf", "report (1).pdf"},
  };
  for (const auto& [suggested, saved] : names) {
    // A press for each name, so that the limit on downloads per press does not stop the later
    // rows.
    press();
    EXPECT_EQ(begin(suggested).resultPath, file(saved)) << suggested;
  }
  EXPECT_TRUE(notices_.stops.empty());
}

TEST_F(Downloads, APageCannotDownloadWithoutAFreshPressNorManyFromOne) {
  struct Row {
    const char* name;
    std::function<void()> before;
    int downloads;        // started one after another
    const char* refusal;  // of the last one; null: all went ahead
  };
  // The pair with kMaxPerActivation finds the exact limit: that many from one press all go ahead,
  // and one more is refused. In the last two rows the difference is sourceChanged, which says that
  // the new document has arrived and the old press is over.
  const Row rows[] = {
      {"no press", [] {}, 1, DownloadGate::kWithoutActivation},
      {"a stale press",
       [this] {
         press();
         loop_.advance(UserActivation::kLifetime + std::chrono::seconds(1));
       },
       1, DownloadGate::kWithoutActivation},
      {"a few from one press", [this] { press(); }, DownloadGate::kMaxPerActivation, nullptr},
      {"too many from one press", [this] { press(); }, DownloadGate::kMaxPerActivation + 1,
       DownloadGate::kTooMany},
      // The press that started a navigation counts for the download it turns into...
      {"a navigation's download",
       [this] {
         press();
         raise().navigationStarting({"https://a.example/f.zip"});
       },
       1, nullptr},
      // ...but not for the document it brings.
      {"the next document",
       [this] {
         press();
         raise().navigationStarting({"https://a.example/next"});
         raise().sourceChanged("https://a.example/next");
       },
       1, DownloadGate::kWithoutActivation},
  };
  for (const Row& row : rows) {
    // All rows share one plugin, so notices, files and events are emptied before each of them;
    // otherwise the counts below would include the row before.
    notices_.stops.clear();
    folder_.files.clear();
    takeEvents();
    loop_.advance(std::chrono::minutes(1));  // no earlier row's press counts
    row.before();
    DownloadPlan plan;
    // Keeps the last plan, the one whose outcome the row describes.
    for (int i = 0; i < row.downloads; ++i) plan = begin("f.zip");
    if (!row.refusal) {
      EXPECT_EQ(plan.action, DownloadAction::proceed) << row.name;
      EXPECT_TRUE(notices_.stops.empty()) << row.name;
      continue;
    }
    EXPECT_EQ(plan.action, DownloadAction::cancel) << row.name;
    EXPECT_EQ(notices_.stops, std::vector<std::string>{row.refusal}) << row.name;
    // The downloads before the refused one keep their reserved names, and the refused one must
    // leave none.
    EXPECT_EQ(folder_.files.size(), static_cast<std::size_t>(row.downloads - 1)) << row.name;
    auto events = takeEvents();
    ASSERT_FALSE(events.empty()) << row.name;
    EXPECT_EQ(events.back(), download(2, kUrl)) << row.name << ": ended without a file";
  }
}

TEST_F(Downloads, OneThatWouldFillTheDiskOrCannotBeSavedIsStoppedAndLeavesNoEmptyName) {
  // Leaves exactly 100 bytes above the margin the gate keeps free: a file of 101 bytes is refused
  // at the start, one of 50 may begin.
  folder_.free = DownloadGate::kSafeMargin + 100;
  press();
  EXPECT_EQ(begin("big.iso", 101).action, DownloadAction::cancel);
  EXPECT_EQ(notices_.stops, std::vector<std::string>{DownloadGate::kDiskAlmostFull});
  // One that grows past what it said stops once the disk would fill.
  const DownloadPlan plan = begin("grows.iso", 50);
  ASSERT_EQ(plan.action, DownloadAction::proceed);
  EXPECT_EQ(raise().downloadChanged({DownloadState::inProgress, kUrl, plan.resultPath, 10, 50}),
            DownloadAction::proceed);
  // The announced total has grown from 50 to 500, more than the 100 bytes to spare. The check is
  // made on every progress report and not just at the start.
  EXPECT_EQ(raise().downloadChanged({DownloadState::inProgress, kUrl, plan.resultPath, 10, 500}),
            DownloadAction::cancel);
  EXPECT_EQ(notices_.stops.size(), 2u);
  // The interruption releases the path. Its entry still has size 0, so it goes, and the shell is
  // told of an end without a file.
  raise().downloadChanged({DownloadState::interrupted, kUrl, plan.resultPath, 10, 500});
  EXPECT_TRUE(folder_.files.empty()) << "its reserved name is given back";
  EXPECT_EQ(takeEvents().back(), download(2, kUrl, "", 10, 500));
  // A file that came to have content is never removed.
  folder_.free.reset();  // a disk that cannot tell stops nothing
  press();
  const DownloadPlan kept = begin("kept.txt");
  // With content in it the entry survives the release, so a partly saved file is kept for the
  // user.
  folder_.files[kept.resultPath] = 3;
  raise().downloadChanged({DownloadState::interrupted, kUrl, kept.resultPath, 3, 9});
  EXPECT_EQ(folder_.files.count(kept.resultPath), 1u);
  // A folder that cannot be written says why.
  folder_.refusal = "Cannot create C:\\Users\\u\\Downloads\\x: Access is denied. (5)";
  // No new press is needed: the last one covers a few downloads and just one was started. The
  // refusal is therefore the folder's.
  EXPECT_EQ(begin("x").action, DownloadAction::cancel);
  EXPECT_EQ(notices_.stops.back(), std::string(DownloadGate::kStoppedBecause) + *folder_.refusal);
}

TEST_F(WebView2PluginTest, PermissionsAreAskedOfTheShellAndUndecidedOnesDenied) {
  start();
  struct Case {
    const char* name;
    std::optional<Value> answer;  // absent: the shell has no handler
    PermissionDecision decision;
  };
  // Just an exact "allow" grants. A shell that is undecided, answers nonsense or has no handler
  // leads to a denial, so the page is never left waiting.
  const std::vector<Case> cases = {
      {"undecided", Value(), PermissionDecision::deny},
      {"allowed", Value("allow"), PermissionDecision::allow},
      {"denied", Value("deny"), PermissionDecision::deny},
      {"nonsense", Value(1), PermissionDecision::deny},
      {"no handler", std::nullopt, PermissionDecision::deny},
  };
  for (const auto& c : cases) {
    std::vector<channels::MethodCall> asked;
    // The instance channel works both ways: here the plugin is the caller and the shell answers.
    channels::MethodChannel shellSide(messenger_.shell(), protocol::instanceChannelName(texture_));
    if (c.answer) {
      // The handler refers to this row's asked, which ends with the row. The next row replaces the
      // handler before anything is asked, and the last row removes it.
      shellSide.setMethodCallHandler(
          [&asked, answer = *c.answer](const channels::MethodCall& call) {
            asked.push_back(call);
            return runtime::Pending<Value>::value(answer);
          });
    } else {
      shellSide.setMethodCallHandler(nullptr);
    }
    auto decided = raise().permissionRequested(
        {"https://a.example/", PermissionKind::camera, Initiator::user});
    loop_.runUntilIdle();
    // Must hold without a handler too: the failed call has to become a decision and not a pending
    // result.
    ASSERT_TRUE(decided.isComplete()) << c.name;
    EXPECT_EQ(decided.peek(), c.decision) << c.name;
    if (c.answer) {
      ASSERT_EQ(asked.size(), 1u) << c.name;
      EXPECT_EQ(asked[0].method, "permissionRequested");
      EXPECT_EQ(asked[0].arguments, Value::map({{"url", "https://a.example/"},
                                                {"kind", "camera"},
                                                {"isUserInitiated", true}}));
    }
  }
  // The missing handler is dealt with inside the plugin and must not show up as an unhandled
  // error.
  EXPECT_TRUE(unhandled_.texts().empty());
}

TEST_F(WebView2PluginTest, ReclaimFocusReleasesOnlyTheInstanceHoldingIt) {
  start();
  ok(global("initialize"));
  FakeInstance& other = *runtime_.live->at(42);
  // The newer page was told to take the focus when it was made; that call is not part of this
  // test.
  other.calls.clear();
  // No instance has reported that it gained the focus yet, and what they report decides, so nobody
  // is asked to release it.
  ok(global("reclaimFocus"));
  EXPECT_TRUE(instance().calls.empty());
  raise().focusChanged(protocol::Focus::gained);
  ok(global("reclaimFocus"));
  EXPECT_EQ(instance().calls, std::vector<std::string>{"releaseFocus"});
  EXPECT_TRUE(other.calls.empty());
  // Once the loss is reported there is nothing left to release.
  raise().focusChanged(protocol::Focus::lost);
  instance().calls.clear();
  ok(global("reclaimFocus"));
  EXPECT_TRUE(instance().calls.empty());

  raise().focusChanged(protocol::Focus::gained);
  // Unlike windowFocused, this is a call of the shell, so a refusal by the runtime goes back as
  // its error reply.
  instance().failNext("releaseFocus", testing::kAccessDenied);
  EXPECT_EQ(errorReplyOf(global("reclaimFocus")).code(), "0x80070005");
}

// The view that had the keyboard gets it back when the window does (the user coming back to
// the program), until the shell reclaims it; a new page takes it from the others.
TEST_F(WebView2PluginTest, TheWindowTakingTheKeyboardGivesItBackToTheViewThatOwnsIt) {
  start();
  // Being made is enough to own the keyboard; the page need not have reported the focus first.
  plugin_->windowFocused();
  EXPECT_EQ(instance().calls, std::vector<std::string>{"takeFocus"}) << "the new page owns it";
  raise().focusChanged(protocol::Focus::gained);
  // Losing the focus does not end the ownership, because the plugin cannot take it for a wish of
  // the shell. Just a reclaim or a newer page ends it.
  raise().focusChanged(protocol::Focus::lost);  // the window was left
  instance().calls.clear();
  plugin_->windowFocused();
  EXPECT_EQ(instance().calls, std::vector<std::string>{"takeFocus"});

  raise().focusChanged(protocol::Focus::gained);
  instance().calls.clear();
  // The reclaim releases the focus and ends the ownership, so windowFocused afterwards calls no
  // instance and releaseFocus stays the only entry.
  ok(global("reclaimFocus"));
  plugin_->windowFocused();
  EXPECT_EQ(instance().calls, std::vector<std::string>{"releaseFocus"})
      << "the shell's own screen keeps the keyboard";

  // A page that takes the keyboard again owns it again; a newer page takes it over.
  raise().focusChanged(protocol::Focus::gained);
  const std::int64_t first = texture_;
  // The first page owned the keyboard until here. Making the second passes it on, although the
  // first has reported no loss.
  ok(global("initialize"));
  FakeInstance& firstInstance = *runtime_.live->at(first);
  FakeInstance& second = *runtime_.live->at(42);
  EXPECT_EQ(second.calls, std::vector<std::string>{"takeFocus"});
  firstInstance.calls.clear();
  second.calls.clear();
  plugin_->windowFocused();
  EXPECT_TRUE(firstInstance.calls.empty());
  EXPECT_EQ(second.calls, std::vector<std::string>{"takeFocus"});

  // No shell call is waiting here that could carry the error, so windowFocused must not let the
  // exception out to the window's code.
  second.failNext("takeFocus", testing::kAccessDenied);
  EXPECT_NO_THROW(plugin_->windowFocused()) << "a refusal is the instance's error event";
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
