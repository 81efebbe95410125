// The commands as the shell encodes them and both plugins decode them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/channel_names.h"
#include "protocol/commands.h"
#include "protocol/wire_enums.h"
#include "toolkit/channels/errors.h"

namespace qv::protocol {
namespace {

using channels::MethodCall;
using channels::Value;

// Each row is checked in both directions: its arguments must decode to the expected command, and
// that command, encoded again, must decode to itself. A new command needs a row here to have both
// halves covered.
TEST(InstanceCommands, DecodeEveryCommandOfTheChannel) {
  struct Case {
    std::string method;
    Value arguments;
    InstanceCommand expected;
  };
  // Several rows fix a rule rather than a plain value. The colour -1 is read as its low 32 bits,
  // 0xFFFFFFFF, while 0xFF000000 is also accepted as a positive 64-bit number. Sizes may come as
  // integers or doubles. The keys of a button map may come in either order. Item 1 of a pointer
  // update is the event kind, where 1 is down, 4 is up and 5 is update. Popup policies 7 and -3
  // are kept as they came, not refused.
  const std::vector<Case> cases = {
      {"loadUrl", "https://a.example/", command::LoadUrl{"https://a.example/"}},
      {"addScriptToExecuteOnDocumentCreated", "x = 1", command::AddScript{"x = 1"}},
      {"setBackgroundColor", -1, command::SetBackgroundColor{0xFFFFFFFFu}},
      {"setBackgroundColor", std::int64_t{0x40102030}, command::SetBackgroundColor{0x40102030u}},
      {"setBackgroundColor", std::int64_t{0xFF000000}, command::SetBackgroundColor{0xFF000000u}},
      {"setDefaultContextMenusEnabled", false, command::SetContextMenus{ContextMenus::hidden}},
      {"setDefaultContextMenusEnabled", true, command::SetContextMenus{ContextMenus::shown}},
      {"setPopupWindowPolicy", 0, command::SetPopupPolicy{0}},
      {"setPopupWindowPolicy", 1, command::SetPopupPolicy{1}},
      {"setPopupWindowPolicy", 2, command::SetPopupPolicy{2}},
      {"setPopupWindowPolicy", 7, command::SetPopupPolicy{7}},
      {"setPopupWindowPolicy", -3, command::SetPopupPolicy{-3}},
      {"goBack", Value(), command::GoBack{}},
      {"setSize", Value::list({640.0, 480.0, 1.5}), command::SetSize{640, 480, 1.5}},
      {"setSize", Value::list({640, 480, 1}), command::SetSize{640, 480, 1}},
      {"setCursorPos", Value::list({10.5, -2.0}), command::SetCursorPos{10.5, -2}},
      {"setPointerButton", Value::map({{"button", 2}, {"isDown", false}}),
       command::SetPointerButton{PointerButton::secondary, ButtonState::up}},
      {"setPointerButton", Value::map({{"isDown", true}, {"button", 0}}),
       command::SetPointerButton{PointerButton::none, ButtonState::down}},
      {"setPointerButton", Value::map({{"button", 3}, {"isDown", true}}),
       command::SetPointerButton{PointerButton::tertiary, ButtonState::down}},
      {"setPointerUpdate", Value::list({3, 5, 10.5, 20.0, 0.0, 1.0}),
       command::SetPointerUpdate{3, WebviewPointerEventKind::update, 10.5, 20, 0, 1}},
      {"setPointerUpdate", Value::list({7, 1, 1.0, 2.0, 3.0, 0.5}),
       command::SetPointerUpdate{7, WebviewPointerEventKind::down, 1, 2, 3, 0.5}},
      {"setPointerUpdate", Value::list({7, 4, 1.0, 2.0, 3.0, 0.5}),
       command::SetPointerUpdate{7, WebviewPointerEventKind::up, 1, 2, 3, 0.5}},
      {"setScrollDelta", Value::list({-0.0, -100.0}), command::SetScrollDelta{0, -100}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeInstanceCommand(MethodCall{c.method, c.arguments}), c.expected)
        << c.method << " " << toDebugString(c.arguments);
    // What the shell sends for the command decodes to the command again.
    EXPECT_EQ(methodOf(c.expected), c.method);
    // The commands are compared, not the encoded arguments, because different arguments can mean
    // the same command: 640 and 640.0 both give a width of 640, so the encoding need not match the
    // row's own form.
    EXPECT_EQ(decodeInstanceCommand(MethodCall{methodOf(c.expected), argumentsOf(c.expected)}),
              c.expected)
        << c.method;
  }
}

// The command stores the raw number and works out the policy only when asked. Encoding therefore
// gives back 7 for 7, even though policy() reads it as deny.
TEST(InstanceCommands, ThePopupPolicyNumberTravelsUnchangedAndReadsAsItsPolicy) {
  // Only 0, 1 and 2 select something other than deny. The rows 7 and -3 show that an unknown
  // number, above or below the known ones, falls to deny instead of allowing popups.
  const std::vector<std::pair<std::int64_t, PopupPolicy>> cases = {
      {0, PopupPolicy::allow}, {1, PopupPolicy::desktop}, {2, PopupPolicy::sameView},
      {3, PopupPolicy::deny},  {7, PopupPolicy::deny},    {-3, PopupPolicy::deny}};
  for (const auto& [number, policy] : cases) {
    EXPECT_EQ(command::SetPopupPolicy{number}.policy(), policy) << number;
    EXPECT_EQ(argumentsOf(InstanceCommand{command::SetPopupPolicy{number}}), Value(number));
  }
}

// Each message starts with the method, then names the part at fault (the whole argument, an item
// counted from 0, or a quoted map key), and then says what was found or expected. The text is
// compared in full, so rewording a message in the decoder means changing its row here.
TEST(InstanceCommands, BadArgumentsFailNamingTheMethodAndWhatWasWrong) {
  struct Case {
    std::string method;
    Value arguments;
    std::string message;
  };
  // The two refused colours lie one step outside the range from -2^31 to 2^32 - 1: 4294967296 is
  // one above it and -2147483649 one below. Numbers convert in one direction only: an integer is
  // accepted where a double is wanted, as in the setSize rows of the first test, but 1.0 is
  // refused for a button or a pointer id. A missing map key is reported as absent, while a list of
  // the wrong length is reported with its item count.
  const std::vector<Case> cases = {
      {"loadUrl", 5, "loadUrl: the argument is an integer, expected text"},
      {"loadUrl", Value(), "loadUrl: the argument is absent, expected text"},
      {"addScriptToExecuteOnDocumentCreated", Value::list({}),
       "addScriptToExecuteOnDocumentCreated: the argument is a list, expected text"},
      {"setBackgroundColor", 1.5,
       "setBackgroundColor: the argument is a double, expected an integer"},
      {"setBackgroundColor", std::int64_t{0x100000000},
       "setBackgroundColor: the colour 4294967296 does not fit in 32 bits"},
      {"setBackgroundColor", -std::int64_t{0x80000001},
       "setBackgroundColor: the colour -2147483649 does not fit in 32 bits"},
      {"setDefaultContextMenusEnabled", 1,
       "setDefaultContextMenusEnabled: the argument is an integer, expected a boolean"},
      {"setPopupWindowPolicy", "deny",
       "setPopupWindowPolicy: the argument is text, expected an integer"},
      {"setSize", Value::list({1.0, 2.0}), "setSize: takes a list of 3, got 2 items"},
      {"setSize", Value::map({}), "setSize: the argument is a map, expected a list of 3"},
      {"setSize", Value::list({1.0, "2", 1.0}), "setSize: item 1 is text, expected a number"},
      {"setSize", Value::list({1.0, 2.0, std::numeric_limits<double>::quiet_NaN()}),
       "setSize: item 2 is not a finite number"},
      {"setCursorPos", "x", "setCursorPos: the argument is text, expected a list of 2"},
      {"setCursorPos", Value::list({1.0, true}),
       "setCursorPos: item 1 is a boolean, expected a number"},
      {"setPointerButton", Value::list({1, true}),
       "setPointerButton: the argument is a list, expected a map"},
      {"setPointerButton", Value::map({{"button", 1}}),
       "setPointerButton: \"isDown\" is absent, expected a boolean"},
      {"setPointerButton", Value::map({{"isDown", true}}),
       "setPointerButton: \"button\" is absent, expected an integer"},
      {"setPointerButton", Value::map({{"button", 1.0}, {"isDown", true}}),
       "setPointerButton: \"button\" is a double, expected an integer"},
      {"setPointerButton", Value::map({{"button", 1}, {"isDown", "yes"}}),
       "setPointerButton: \"isDown\" is text, expected a boolean"},
      {"setPointerButton", Value::map({{"button", 9}, {"isDown", true}}),
       "setPointerButton: no pointer button has the number 9"},
      {"setPointerButton", Value::map({{"button", -1}, {"isDown", true}}),
       "setPointerButton: no pointer button has the number -1"},
      {"setPointerUpdate", Value::list({1, 2, 0.0, 0.0, 0.0, 0.0}),
       "setPointerUpdate: no pointer event kind has the number 2"},
      {"setPointerUpdate", Value::list({1.0, 5, 0.0, 0.0, 0.0, 0.0}),
       "setPointerUpdate: item 0 is a double, expected an integer"},
      {"setPointerUpdate", Value::list({1, 5, 0.0, 0.0, 0.0}),
       "setPointerUpdate: takes a list of 6, got 5 items"},
      {"setScrollDelta", Value(), "setScrollDelta: the argument is absent, expected a list of 2"},
  };
  for (const auto& c : cases) {
    // EXPECT_THROW would check only the type, so the error is caught here to compare its text. A
    // row that is accepted adds a failure and the loop goes on; an exception of another type
    // leaves the loop and fails the test.
    try {
      decodeInstanceCommand(MethodCall{c.method, c.arguments});
      ADD_FAILURE() << c.method << " " << toDebugString(c.arguments) << " was accepted";
    } catch (const TypeError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Method names match exactly, including case, so "LoadUrl" is unknown. getWebViewVersion and
// dispose exist, but as global commands, and the instance decoder must not take them. The error
// type differs from the TypeError for bad arguments, so a caller can tell an unknown method from a
// misused one.
TEST(InstanceCommands, UnknownMethodsAreNotImplemented) {
  for (const char* method : {"fly", "", "LoadUrl", "getWebViewVersion", "dispose"}) {
    EXPECT_THROW(decodeInstanceCommand(MethodCall{method, Value()}), channels::MissingHandlerError)
        << method;
  }
}

TEST(GlobalCommands, EveryCommandTravelsAndDecodesToItself) {
  // Dispose appears twice so that an id beyond 32 bits, 2^40, is shown to survive the trip as well
  // as a small one.
  const std::vector<std::pair<GlobalCommand, std::string>> cases = {
      {command::GetWebViewVersion{}, "getWebViewVersion"},
      {command::Initialize{}, "initialize"},
      {command::Dispose{std::int64_t{1} << 40}, "dispose"},
      {command::Dispose{7}, "dispose"},
      {command::ReclaimFocus{}, "reclaimFocus"},
  };
  for (const auto& [c, method] : cases) {
    EXPECT_EQ(methodOf(c), method);
    EXPECT_EQ(decodeGlobalCommand(MethodCall{methodOf(c), argumentsOf(c)}), c) << method;
  }
  // The id must be an integer value: the text "7" and even the whole double 7.0 are refused, not
  // converted.
  for (const Value& bad : {Value(), Value("7"), Value(7.0)}) {
    EXPECT_THROW(decodeGlobalCommand(MethodCall{"dispose", bad}), TypeError) << toDebugString(bad);
  }
  // The reverse of the instance check: loadUrl belongs to the instance decoder and is unknown
  // here.
  for (const char* method : {"loadUrl", "Initialize", ""}) {
    EXPECT_THROW(decodeGlobalCommand(MethodCall{method, Value()}), channels::MissingHandlerError);
  }
}

TEST(Replies, InitializeNamesAnIntegerTextureIdAndScriptIdsAreTextOrAbsent) {
  EXPECT_EQ(decodeInitialized(encodeInitialized(41)), 41);
  // Other keys in the reply are ignored, so a plugin may add some without breaking this decoder,
  // and an id of 2^40 comes back whole.
  EXPECT_EQ(decodeInitialized(Value::map({{"other", 1}, {"textureId", std::int64_t{1} << 40}})),
            std::int64_t{1} << 40);
  // A reply has no method call around it, so the message itself says which method was being
  // answered.
  const std::vector<std::pair<Value, std::string>> bad = {
      {Value(41), "Reply to \"initialize\": the reply is an integer, expected a map"},
      {Value::map({}), "Reply to \"initialize\": \"textureId\" is absent, expected an integer"},
      {Value::map({{"textureId", "41"}}),
       "Reply to \"initialize\": \"textureId\" is text, expected an integer"},
  };
  for (const auto& [reply, message] : bad) {
    try {
      decodeInitialized(reply);
      ADD_FAILURE() << toDebugString(reply) << " was accepted";
    } catch (const TypeError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  EXPECT_EQ(decodeOptionalText(Value("{S1}"), "addScript"), std::optional<std::string>("{S1}"));
  // An absent reply is a valid answer and gives an empty optional, while a value of another kind,
  // such as the integer below, is an error.
  EXPECT_EQ(decodeOptionalText(Value(), "addScript"), std::nullopt);
  EXPECT_THROW(decodeOptionalText(Value(1), "addScript"), TypeError);
}

TEST(ChannelNames, InstanceChannelsHangBelowTheGlobalOne) {
  EXPECT_EQ(std::string(kGlobalChannel), "io.qzr.webview.win");
  EXPECT_EQ(instanceChannelName(7), "io.qzr.webview.win/7");
  EXPECT_EQ(eventsChannelName(7), "io.qzr.webview.win/7/events");
  // 2^33 does not fit in 32 bits; an id cut to that width would become 0 and name another
  // instance's channel.
  EXPECT_EQ(instanceChannelName(std::int64_t{1} << 33), "io.qzr.webview.win/8589934592");
}

}  // namespace
}  // namespace qv::protocol
