/*
 * Drives a WebviewController against a fake browser plugin and checks the messages it sends, down
 * to their bytes, and what becomes of replies and failures. A test starts a command, which queues
 * a message, then runs the loop so that the plugin can record and answer it, and then looks at the
 * result. One table fixes the wire form of single commands, and a second replays the instance
 * commands before initialization and after disposal. Answers that differ from the plugin's
 * standard ones must be scripted before the loop runs.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <limits>

#include "shell/browser_control/webview.h"
#include "toolkit/channels/codec.h"
#include "webview_fixture.h"

namespace qv::shell::test {
namespace {

using channels::Bytes;
using channels::List;
using channels::Map;

// Compared as the complete failure text, so a change in the controller's wording has to be made
// here too.
constexpr char kNotInitialized[] =
    "Bad state: WebviewController is not initialized. Call initialize() first.";

// Hand-written wire bytes, so that the tests pin the integer and double forms themselves.
Bytes text(const std::string& s) {
  // Tag 6, the length, then the characters. The length is written as a single byte, which is
  // enough for the short strings used here; "goBack" gives 6, 6 and six characters.
  Bytes out{6, static_cast<std::uint8_t>(s.size())};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}
Bytes int32(std::int32_t v) {
  // Tag 3 and four value bytes in the machine's own byte order. The value starts at offset 1,
  // which is not aligned for an integer, hence memcpy. For -1 the result is 3 followed by four
  // bytes of 0xFF.
  Bytes out{3, 0, 0, 0, 0};
  std::memcpy(out.data() + 1, &v, 4);
  return out;
}
Bytes int64(std::int64_t v) {
  // Tag 4 with eight value bytes, the form for integers that do not fit in 32 bits.
  Bytes out{4, 0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(out.data() + 1, &v, 8);
  return out;
}
Bytes float64(double v) {
  // Tag 5 with the eight bytes of the double directly behind it. As cat() adds no padding either,
  // the expected messages also pin that doubles are not aligned within a message.
  Bytes out{5, 0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(out.data() + 1, &v, 8);
  return out;
}
// Joins the parts without separators: a message is the encoded method name followed by the encoded
// argument.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One row of the wire table. The name becomes the suffix of the generated test's name, so it must
// be unique and consist of letters, digits or underscores. Empty bytes skip the byte comparison
// and leave the decoded arguments as the check.
struct WireCase {
  const char* name;
  std::function<runtime::Pending<void>(WebviewController&)> call;
  const char* channel;  // "global" or "instance"
  const char* method;
  Value arguments;
  Bytes bytes;  // when given, the exact message
};

// Adapts calls that return a value to the Pending<void> of the tables. A failure still comes
// through the co_await, but the result is complete only after a further turn of the loop, even if
// the inner call was complete at once. The parameter is taken by value so that the coroutine owns
// it while suspended.
template <class T>
runtime::Pending<void> discard(runtime::Pending<T> p) {
  co_await std::move(p);
}

// Gives the parameterized test the same controller, plugin and loop as the plain ones.
class WireFormTest : public WebviewTest, public ::testing::WithParamInterface<WireCase> {};

// Initializes with texture id 7, which is why the instance channel ends in /7 and the dispose row
// expects 7 as its argument.
TEST_P(WireFormTest, SendsExactlyOneMessageOfThisForm) {
  const WireCase& c = GetParam();
  initialize(7);
  auto done = c.call(*controller);
  loop.runUntilIdle();
  EXPECT_EQ(failureText(done), "");
  // Filtered by method, so this counts repetitions of the command itself.
  auto calls = plugin.received(c.method);
  ASSERT_EQ(calls.size(), 1u);
  // Any channel word other than "global" is taken to mean the instance channel.
  EXPECT_EQ(calls[0].channel,
            std::string(c.channel) == "global" ? "io.qzr.webview.win" : "io.qzr.webview.win/7");
  EXPECT_EQ(calls[0].arguments, c.arguments) << channels::toDebugString(calls[0].arguments);
  if (!c.bytes.empty()) {
    EXPECT_EQ(calls[0].bytes, c.bytes);
  }
  EXPECT_EQ(unhandled.texts(), std::vector<std::string>{});
}

// Colours travel as signed 32-bit integers: 0xFFFFFFFF becomes -1 and 0x80000000 the smallest
// int32, while 0x7F123456 keeps its value. Without that conversion, colours with an alpha of 0x80
// or more would need the 64-bit form. In the byte strings 0 is the absent value, 2 is false, and 7
// and 8 open a list and a map, each followed by its element count; 7, 3 starts the three doubles
// of setSize.
INSTANTIATE_TEST_SUITE_P(
    Commands, WireFormTest,
    ::testing::Values(
        WireCase{"loadUrl", [](auto& c) { return c.loadUrl("https://quorvane.example/"); },
                 "instance", "loadUrl", Value("https://quorvane.example/"), {}},
        WireCase{"addScript",
                 [](auto& c) { return discard(c.addScriptToExecuteOnDocumentCreated("x=1")); },
                 "instance", "addScriptToExecuteOnDocumentCreated", Value("x=1"), {}},
        WireCase{"backgroundOpaqueWhite",
                 [](auto& c) { return c.setBackgroundColor({0xFFFFFFFFu}); }, "instance",
                 "setBackgroundColor", Value(-1), cat({text("setBackgroundColor"), int32(-1)})},
        WireCase{"backgroundAlpha80",
                 [](auto& c) { return c.setBackgroundColor({0x80000000u}); }, "instance",
                 "setBackgroundColor", Value(std::numeric_limits<std::int32_t>::min()), {}},
        WireCase{"backgroundAlpha7F",
                 [](auto& c) { return c.setBackgroundColor({0x7F123456u}); }, "instance",
                 "setBackgroundColor", Value(0x7F123456),
                 cat({text("setBackgroundColor"), int32(0x7F123456)})},
        WireCase{"contextMenus", [](auto& c) { return c.setDefaultContextMenusEnabled(false); },
                 "instance", "setDefaultContextMenusEnabled", Value(false), {}},
        WireCase{"popupPolicy", [](auto& c) { return c.setPopupWindowPolicy(1); }, "instance",
                 "setPopupWindowPolicy", Value(1), cat({text("setPopupWindowPolicy"), int32(1)})},
        WireCase{"goBack", [](auto& c) { return c.goBack(); }, "instance", "goBack", Value(),
                 cat({text("goBack"), Bytes{0}})},
        WireCase{"setSize", [](auto& c) { return c.setSize({640, 480}, 1.5); }, "instance",
                 "setSize", Value(List{640.0, 480.0, 1.5}),
                 cat({text("setSize"), Bytes{7, 3}, float64(640), float64(480), float64(1.5)})},
        WireCase{"cursorPos", [](auto& c) { return c._setCursorPos({3, 4.5}); }, "instance",
                 "setCursorPos", Value(List{3.0, 4.5}), {}},
        WireCase{"secondaryReleased",
                 [](auto& c) { return c._setPointerButtonState(PointerButton::secondary, false); },
                 "instance", "setPointerButton",
                 Value(Map{{Value("button"), Value(2)}, {Value("isDown"), Value(false)}}),
                 cat({text("setPointerButton"), Bytes{8, 2}, text("button"), int32(2),
                      text("isDown"), Bytes{2}})},
        WireCase{"primaryPressed",
                 [](auto& c) { return c._setPointerButtonState(PointerButton::primary, true); },
                 "instance", "setPointerButton",
                 Value(Map{{Value("button"), Value(1)}, {Value("isDown"), Value(true)}}), {}},
        WireCase{"touchUpdate",
                 [](auto& c) {
                   // The first two list entries stay integers, the rest are doubles even when the
                   // caller writes whole numbers: 20 is sent as 20.0 and the final 1 as 1.0.
                   return c._setPointerUpdate(WebviewPointerEventKind::update, 3, {10.5, 20}, 0,
                                              1);
                 },
                 "instance", "setPointerUpdate", Value(List{3, 5, 10.5, 20.0, 0.0, 1.0}),
                 cat({text("setPointerUpdate"), Bytes{7, 6}, int32(3), int32(5), float64(10.5),
                      float64(20), float64(0), float64(1)})},
        WireCase{"touchDown",
                 [](auto& c) {
                   return c._setPointerUpdate(WebviewPointerEventKind::down, 1, {0, 0}, 2.5, 0.5);
                 },
                 "instance", "setPointerUpdate", Value(List{1, 1, 0.0, 0.0, 2.5, 0.5}), {}},
        WireCase{"touchUp",
                 [](auto& c) {
                   // The second entry is the wire number of up, which is 4.
                   return c._setPointerUpdate(WebviewPointerEventKind::up, 1, {1, 2}, 0, 0);
                 },
                 "instance", "setPointerUpdate", Value(List{1, 4, 1.0, 2.0, 0.0, 0.0}), {}},
        WireCase{"scroll", [](auto& c) { return c._setScrollDelta(0, -120); }, "instance",
                 "setScrollDelta", Value(List{0.0, -120.0}),
                 cat({text("setScrollDelta"), Bytes{7, 2}, float64(0), float64(-120)})},
        WireCase{"releaseFocus", [](auto& c) { return c.releaseFocus(); }, "global",
                 "reclaimFocus", Value(), cat({text("reclaimFocus"), Bytes{0}})},
        WireCase{"version", [](auto& c) { return discard(c.getWebViewVersion()); }, "global",
                 "getWebViewVersion", Value(), {}},
        WireCase{"dispose", [](auto& c) { return c.dispose(); }, "global", "dispose", Value(7),
                 cat({text("dispose"), int32(7)})}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls initialize() on the controller directly instead of using the fixture's helper, because the
// messages of the initialization are the subject. The texture id in the reply to the first message
// supplies the channel name for the second, so the order of the two is fixed.
TEST_F(WebviewTest, InitializeSendsNoArgumentAndNamesTheChannelsFromTheTextureId) {
  plugin.setNextTextureId(7);
  controller->initialize().ignore();
  loop.runUntilIdle();
  ASSERT_EQ(plugin.received().size(), 2u);
  EXPECT_EQ(plugin.received()[0].channel, "io.qzr.webview.win");
  EXPECT_EQ(plugin.received()[0].bytes, cat({text("initialize"), Bytes{0}}));
  EXPECT_EQ(plugin.received()[1].channel, "io.qzr.webview.win/7/events");
  EXPECT_EQ(plugin.received()[1].method, "listen");
  EXPECT_EQ(controller->_textureId(), 7);
  // The instance channel is visible only once a command uses it.
  controller->loadUrl("https://quorvane.example/").ignore();
  loop.runUntilIdle();
  EXPECT_EQ(plugin.received().back().channel, "io.qzr.webview.win/7");
}

TEST_F(WebviewTest, ATextureIdBeyond32BitsTravelsIn64BitForm) {
  // 2 to the power of 33 is 8589934592, beyond the int32 range, so a texture id cut to 32 bits
  // anywhere on the way would change the value.
  const std::int64_t big = std::int64_t{1} << 33;
  initialize(big);
  controller->dispose().ignore();
  loop.runUntilIdle();
  auto calls = plugin.received("dispose");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].bytes, cat({text("dispose"), int64(big)}));
  EXPECT_EQ(calls[0].arguments, Value(big));
}

// Pointer input depends on this order: a release overtaking its press or the preceding move would
// mean something else to the page.
TEST_F(WebviewTest, CommandsAreSentInCallOrderBeforeTheyReturnWithoutWaiting) {
  initialize();
  controller->_setCursorPos({1, 1}).ignore();
  controller->_setPointerButtonState(PointerButton::primary, true).ignore();
  controller->_setScrollDelta(0, 1).ignore();
  controller->_setPointerButtonState(PointerButton::primary, false).ignore();
  // Counted before the loop runs, so the calls themselves must have queued the messages. The
  // number holds only because initialize() leaves nothing pending.
  EXPECT_EQ(loop.pendingCount(), 4u);  // each one handed to the messenger already
  loop.runUntilIdle();
  EXPECT_EQ(plugin.methods(), (std::vector<std::string>{"setCursorPos", "setPointerButton",
                                                        "setScrollDelta", "setPointerButton"}));
}

// Every instance command, for the state tables below.
struct InstanceCommand {
  const char* name;
  std::function<runtime::Pending<void>(WebviewController&)> call;
};

// The arguments are arbitrary valid values, as these tests look only at whether a command is sent
// and how it completes. A new instance command needs a row here to be covered by both state tests.
const InstanceCommand kInstanceCommands[] = {
    {"loadUrl", [](auto& c) { return c.loadUrl("https://a/"); }},
    {"addScript", [](auto& c) { return discard(c.addScriptToExecuteOnDocumentCreated("s")); }},
    {"setBackgroundColor", [](auto& c) { return c.setBackgroundColor({0xFF000000u}); }},
    {"setDefaultContextMenusEnabled",
     [](auto& c) { return c.setDefaultContextMenusEnabled(true); }},
    {"setPopupWindowPolicy", [](auto& c) { return c.setPopupWindowPolicy(2); }},
    {"goBack", [](auto& c) { return c.goBack(); }},
    {"setSize",
     [](auto& c) {
       return c.setSize({1, 1}, 1);
     }},
    {"setCursorPos",
     [](auto& c) {
       return c._setCursorPos({1, 1});
     }},
    {"setPointerButton",
     [](auto& c) { return c._setPointerButtonState(PointerButton::tertiary, true); }},
    {"setPointerUpdate",
     [](auto& c) {
       return c._setPointerUpdate(WebviewPointerEventKind::down, 1, {1, 1}, 1, 1);
     }},
    {"setScrollDelta", [](auto& c) { return c._setScrollDelta(1, 1); }},
};

// Tries the commands in two states: before initialize() was called, and while its reply is being
// held back. Having called initialize() is not enough; the texture id must have arrived, since the
// instance channel is named after it.
TEST_F(WebviewTest, InstanceCommandsBeforeInitializationFailWithoutSending) {
  for (const auto& command : kInstanceCommands) {
    SCOPED_TRACE(command.name);
    auto done = command.call(*controller);
    loop.runUntilIdle();
    EXPECT_EQ(failureText(done), kNotInitialized);
  }
  // Also while a creation is under way.
  plugin.script("initialize", testing::Answer::standard().held());
  auto init = controller->initialize();
  for (const auto& command : kInstanceCommands) {
    SCOPED_TRACE(command.name);
    auto done = command.call(*controller);
    loop.runUntilIdle();
    EXPECT_EQ(failureText(done), kNotInitialized);
  }
  // Checks both rounds at once: the creation request is the sole message recorded.
  EXPECT_EQ(plugin.methods(), std::vector<std::string>{"initialize"});
}

// Disposal wins over missing initialization: a controller that was disposed without ever being
// initialized completes commands quietly instead of failing with the message of the test above.
TEST_F(WebviewTest, InstanceCommandsAfterDisposeCompleteQuietlyWithoutSending) {
  for (bool initialized : {false, true}) {
    SCOPED_TRACE(initialized ? "initialized" : "never initialized");
    // Each round disposes its controller, so the next one needs a new one.
    controller = WebviewController::create(messenger.shell());
    if (initialized) initialize(9);
    // The loop is deliberately not run before the commands, so dispose() is still in progress when
    // they are called.
    auto disposed = controller->dispose();
    // From the moment dispose() returns, not only after it finished.
    for (const auto& command : kInstanceCommands) {
      SCOPED_TRACE(command.name);
      auto done = command.call(*controller);
      if (std::string(command.name) != "addScript") {  // its adapter above takes a turn
        EXPECT_TRUE(done.isComplete());
      }
      EXPECT_EQ(failureText(done), "");
    }
    // Called without the adapter, which shows that the script command is complete at once too,
    // with an absent id as its result.
    auto script = controller->addScriptToExecuteOnDocumentCreated("s");
    ASSERT_TRUE(script.isComplete());
    EXPECT_EQ(script.peek(), std::nullopt);
    loop.runUntilIdle();
    for (const auto& command : kInstanceCommands) EXPECT_EQ(plugin.count(command.name), 0u);
    EXPECT_EQ(plugin.count("addScriptToExecuteOnDocumentCreated"), 0u);
    EXPECT_EQ(unhandled.texts(), std::vector<std::string>{});
    // The recorded calls are dropped so that the counts of the second round start from zero.
    plugin.clearReceived();
  }
}

// A scripted error and a missing method fail only the call they answer. The answers are kept by
// method name, so both can be set up before the loop delivers either message, and the second
// loadUrl gets the standard answer again.
TEST_F(WebviewTest, AChannelFailureOfACommandFailsItAndChangesNothing) {
  initialize();
  plugin.scriptOnce("loadUrl", testing::Answer::error("NAV", "refused"));
  auto failed = controller->loadUrl("https://a/");
  plugin.scriptOnce("goBack", testing::Answer::notImplemented());
  auto missing = controller->goBack();
  loop.runUntilIdle();
  EXPECT_EQ(failureText(failed), "PlatformError(NAV, refused, null)");
  EXPECT_THAT(failureText(missing),
              ::testing::HasSubstr("No implementation found for method goBack"));
  auto next = controller->loadUrl("https://b/");
  loop.runUntilIdle();
  EXPECT_EQ(failureText(next), "");
  EXPECT_TRUE(controller->value().isInitialized);
  // Without a handler on the instance channel there is no reply to decode, which gives a third
  // kind of failure text, naming the channel.
  plugin.stopServing(testing::FakeBrowserPlugin::instanceChannel(7));
  auto unserved = controller->loadUrl("https://c/");
  loop.runUntilIdle();
  EXPECT_EQ(failureText(unserved), "No handler for channel io.qzr.webview.win/7");
}

TEST_F(WebviewTest, AFailedCommandThatNobodyWaitsForIsReportedAsUnhandled) {
  initialize();
  plugin.scriptOnce("setCursorPos", testing::Answer::error("E"));
  // The returned Pending is dropped without ignore(). That difference matters: a failure after
  // ignore() is discarded, while this one reaches the unhandled list.
  controller->_setCursorPos({1, 2});  // the view fires and forgets
  loop.runUntilIdle();
  EXPECT_EQ(unhandled.texts(), std::vector<std::string>{"PlatformError(E, null, null)"});
}

// Both commands that return text accept text or nothing and fail on other types, naming the method
// in the message.
TEST_F(WebviewTest, RepliesAreAcceptedOnlyInTheirTypes) {
  initialize();
  // The failure text is written for the script command; the one for the version is derived from it
  // below.
  struct Case {
    const char* name;
    testing::Answer answer;
    std::optional<std::string> value;
    std::string failure;
  };
  const Case cases[] = {
      {"text", testing::Answer::value("id-1"), "id-1", ""},
      {"absent", testing::Answer::value(Value()), std::nullopt, ""},
      {"integer", testing::Answer::value(5), std::nullopt,
       "Reply to \"addScriptToExecuteOnDocumentCreated\": the reply is an integer, expected text "
       "or absent"},
      {"map", testing::Answer::value(Value::map({{"id", "x"}})), std::nullopt,
       "Reply to \"addScriptToExecuteOnDocumentCreated\": the reply is a map, expected text or "
       "absent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plugin.scriptOnce("addScriptToExecuteOnDocumentCreated", c.answer);
    auto script = controller->addScriptToExecuteOnDocumentCreated("s");
    plugin.scriptOnce("getWebViewVersion", c.answer);
    auto version = controller->getWebViewVersion();
    loop.runUntilIdle();
    EXPECT_EQ(failureText(script), c.failure);
    std::string versionFailure = c.failure;
    // The guard is needed because an empty text does not contain the method name: find() would
    // return npos and replace() would throw.
    if (!c.failure.empty()) {
      versionFailure.replace(versionFailure.find("addScriptToExecuteOnDocumentCreated"),
                             std::strlen("addScriptToExecuteOnDocumentCreated"),
                             "getWebViewVersion");
    }
    EXPECT_EQ(failureText(version), versionFailure);
    if (c.failure.empty()) {
      EXPECT_EQ(script.peek(), c.value);
      EXPECT_EQ(version.peek(), c.value);
    }
  }
  // The other commands take any reply and drop it.
  plugin.scriptOnce("loadUrl", testing::Answer::value(Value::list({1, "x"})));
  // A list is no sensible reply to loadUrl, yet the command succeeds because its reply is not
  // examined.
  auto load = controller->loadUrl("https://a/");
  loop.runUntilIdle();
  EXPECT_EQ(failureText(load), "");
}

TEST_F(WebviewTest, GetWebViewVersionNeedsNoInstance) {
  plugin.setVersion("121.0.1");
  // This overload takes the messenger instead of a controller. The later calls go through a
  // controller that was never initialized, which works because the request uses the global
  // channel.
  auto version = WebviewController::getWebViewVersion(messenger.shell());
  loop.runUntilIdle();
  EXPECT_EQ(version.peek(), "121.0.1");
  plugin.setVersion(std::nullopt);
  auto none = controller->getWebViewVersion();
  loop.runUntilIdle();
  EXPECT_EQ(none.peek(), std::nullopt);
  plugin.stopServing(testing::kFakeWebviewGlobalChannel);
  auto unreachable = controller->getWebViewVersion();
  loop.runUntilIdle();
  EXPECT_EQ(failureText(unreachable), "No handler for channel io.qzr.webview.win");
}

// Covers the states before initialization, initialized and disposed. Errors, a missing method and
// a missing handler all end in quiet completion, unlike for the instance commands.
TEST_F(WebviewTest, ReleaseFocusIsSentInEveryStateAndDropsChannelFailures) {
  controller->releaseFocus().ignore();  // before initialize
  loop.runUntilIdle();
  initialize();
  plugin.scriptOnce("reclaimFocus", testing::Answer::error("FOCUS", "nope"));
  auto refused = controller->releaseFocus();
  plugin.scriptOnce("reclaimFocus", testing::Answer::notImplemented());
  auto missing = controller->releaseFocus();
  // Called before the loop runs, so the two releases above are still unanswered when disposal
  // begins and must complete without failure all the same.
  controller->dispose().ignore();
  loop.runUntilIdle();
  auto afterDispose = controller->releaseFocus();
  loop.runUntilIdle();
  EXPECT_EQ(failureText(refused), "");
  EXPECT_EQ(failureText(missing), "");
  EXPECT_EQ(failureText(afterDispose), "");
  // Counts the refused, the unimplemented and the late release. The one sent before initialize()
  // is not included, as that helper leaves no recorded calls behind.
  EXPECT_EQ(plugin.count("reclaimFocus"), 3u);
  EXPECT_EQ(unhandled.texts(), std::vector<std::string>{});
  plugin.stopServing(testing::kFakeWebviewGlobalChannel);
  auto noHandler = controller->releaseFocus();
  loop.runUntilIdle();
  EXPECT_EQ(failureText(noHandler), "");
}

// Only failures of the channel are dropped. A reply that arrives but cannot be decoded, here the
// single byte 9, still fails the command.
TEST_F(WebviewTest, ReleaseFocusFailsOnAnUndecodableReply) {
  plugin.scriptOnce("reclaimFocus", testing::Answer::rawBytes({9}));
  auto done = controller->releaseFocus();
  loop.runUntilIdle();
  EXPECT_THAT(failureText(done), ::testing::HasSubstr("decode error"));
}

// Here the plugin calls the shell on the channel of instance 7. A map is answered with the absent
// value, so the request is acknowledged without a decision; another argument type comes back as a
// platform error, and an unknown method as not implemented.
TEST_F(WebviewTest, PermissionRequestsAreAnsweredWithNoValue) {
  initialize();
  auto answered =
      plugin.callShell(7, "permissionRequested", Value::map({{"url", "https://a/"}, {"kind", 1}}));
  auto notAMap = plugin.callShell(7, "permissionRequested", Value("camera"));
  auto unknown = plugin.callShell(7, "openWindow", Value());
  loop.runUntilIdle();
  ASSERT_EQ(failureText(answered), "");
  EXPECT_EQ(answered.peek(), Value());
  EXPECT_EQ(failureText(notAMap),
            "PlatformError(error, \"permissionRequested\" argument is text, expected a map, null)");
  EXPECT_EQ(failureText(unknown),
            "No implementation found for method openWindow on channel io.qzr.webview.win/7");
  // The handler itself says why.
  auto direct = controller->_handleMethodCall({"openWindow", Value()});
  // Over the channel the same failure reached the plugin as a missing implementation, so this text
  // can be seen only by calling the handler directly.
  EXPECT_EQ(failureText(direct), "Unknown method openWindow");
  EXPECT_EQ(unhandled.texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv::shell::test
