/*
 * Runs a shell end and a native end over one Messenger and checks the calls, replies and events
 * that pass between them. Nothing is delivered until the TestLoop turns, so a test queues its
 * calls or events, runs the loop until idle and then looks at the results. Native handlers write
 * into local variables of the test, which is how the order of arrival is checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/unhandled_errors.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::channels {
namespace {

using ::testing::ElementsAre;
using runtime::Pending;

// Members are destroyed in reverse order, so both channels go before the messenger they use, and
// the loop outlasts them all.
class Channels : public ::testing::Test {
 protected:
  runtime::TestLoop loop;
  testing::UnhandledErrors unhandled;
  Messenger messenger;
  MethodChannel shellSide{messenger.shell(), "test/channel"};
  MethodChannel nativeSide{messenger.native(), "test/channel"};

  // Records a test failure if p did not fail, and calls error() only when there is an error to
  // read.
  std::string failureOf(const Pending<Value>& p) {
    EXPECT_TRUE(p.failed());
    return p.failed() ? textForm(p.error()) : "";
  }
};

TEST_F(Channels, CallsReachTheOtherSideAndRepliesComeBackInALaterTurn) {
  std::vector<std::string> seen;
  nativeSide.setMethodCallHandler([&](const MethodCall& call) {
    seen.push_back(call.method + " " + toDebugString(call.arguments));
    if (call.method == "echo") return Pending<Value>::value(call.arguments);
    if (call.method == "fail") {
      return Pending<Value>::failure(PlatformError("E", std::string("went wrong"), Value(1)));
    }
    // A plain Error reaches the caller as a PlatformError with the code "error" and the thrown
    // text as its message.
    if (call.method == "throw") throw Error("handler broke");
    // The text given here does not reach the caller, whose error names the method and the channel
    // instead.
    throw MissingHandlerError("Unknown method " + call.method);
  });
  auto echo = shellSide.invoke("echo", Value::list({1, 2.0}));
  auto fail = shellSide.invoke("fail");
  auto broke = shellSide.invoke("throw");
  auto missing = shellSide.invoke("other");
  EXPECT_TRUE(seen.empty()) << "delivery is asynchronous";
  EXPECT_FALSE(echo.isComplete());
  loop.runUntilIdle();
  EXPECT_THAT(seen, ElementsAre("echo [1, 2.0]", "fail null", "throw null", "other null"));
  EXPECT_EQ(echo.peek(), Value::list({1, 2.0}));
  EXPECT_EQ(failureOf(fail), "PlatformError(E, went wrong, 1)");
  EXPECT_EQ(failureOf(broke), "PlatformError(error, handler broke, null)");
  EXPECT_EQ(failureOf(missing),
            "No implementation found for method other on channel test/channel");
}

TEST_F(Channels, NoHandlerFailsAndTheChannelStaysUsable) {
  // The call fails because no handler is registered when it is delivered. Registering one
  // afterwards is enough for the next call; neither channel object has to be rebuilt.
  auto nobody = shellSide.invoke("x");
  loop.runUntilIdle();
  EXPECT_EQ(failureOf(nobody), "No handler for channel test/channel");
  nativeSide.setMethodCallHandler([](const MethodCall&) { return Pending<Value>::value(5); });
  auto later = shellSide.invoke("x");
  loop.runUntilIdle();
  EXPECT_EQ(later.peek(), Value(5));
}

TEST_F(Channels, UndecodableReplyFailsTheCall) {
  // The first byte of the reply is read as the kind of envelope and 9 as the tag of the result,
  // which is why the error points at offset 1.
  messenger.native().setHandler("raw", [](Bytes, Reply reply) { reply({0, 9}); });
  auto call = MethodChannel(messenger.shell(), "raw").invoke("m");
  loop.runUntilIdle();
  EXPECT_EQ(failureOf(call), "decode error at offset 1: unknown tag 9");
}

TEST_F(Channels, EventChannelDeliversEventsErrorsAndTheEnd) {
  std::vector<std::string> native;
  std::optional<EventSink> sink;
  EventChannelHandler::install(messenger.native(), "events",
                               {[&](const Value&, const EventSink& s) {
                                  native.push_back("listen");
                                  // Keeping a copy of the sink lets the test send events after the
                                  // listen callback has returned.
                                  sink = s;
                                },
                                [&](const Value&) { native.push_back("cancel"); }});
  std::vector<std::string> got;
  auto sub = EventChannel(messenger.shell(), "events")
                 .listen([&](const Value& v) { got.push_back(toDebugString(v)); },
                         [&](std::exception_ptr e) { got.push_back(textForm(e)); },
                         [&] { got.push_back("end"); });
  loop.runUntilIdle();
  // ASSERT rather than EXPECT, because sink is dereferenced next and is set only once the listen
  // request has arrived.
  ASSERT_THAT(native, ElementsAre("listen"));
  sink->success(Value::map({{"type", "focus"}, {"value", true}}));
  sink->error("E", std::string("bad"));
  sink->success(Value(2));
  loop.runUntilIdle();
  // An error event does not end the subscription: the 2 sent after it still arrives.
  EXPECT_THAT(got, ElementsAre("{\"type\": \"focus\", \"value\": true}", "PlatformError(E, bad, null)", "2"));

  auto cancelled = sub.cancel();
  sink->success(Value(3));  // after cancel: nobody gets it
  EXPECT_FALSE(cancelled.isComplete()) << "waits for the native side";
  loop.runUntilIdle();
  EXPECT_TRUE(cancelled.isComplete());
  EXPECT_THAT(native, ElementsAre("listen", "cancel"));
  // The three entries are the two values and the error from before. Cancelling does not run the
  // end callback either, or there would be a fourth.
  EXPECT_EQ(got.size(), 3u);
  EXPECT_TRUE(unhandled.texts().empty());
}

TEST_F(Channels, EndOfStreamEndsTheListener) {
  std::optional<EventSink> sink;
  EventChannelHandler::install(messenger.native(), "events",
                               {[&](const Value&, const EventSink& s) { sink = s; }, nullptr});
  std::vector<std::string> got;
  auto sub = EventChannel(messenger.shell(), "events")
                 .listen([&](const Value& v) { got.push_back(toDebugString(v)); }, nullptr,
                         [&] { got.push_back("end"); });
  loop.runUntilIdle();
  sink->success(Value(1));
  sink->endOfStream();
  // Sending after the end is dropped quietly here, unlike StreamSource::add() after close(), which
  // throws.
  sink->success(Value(2));
  loop.runUntilIdle();
  EXPECT_THAT(got, ElementsAre("1", "end"));
}

TEST_F(Channels, ErrorEventsWithoutAHandlerAreReported) {
  std::optional<EventSink> sink;
  EventChannelHandler::install(messenger.native(), "events",
                               {[&](const Value&, const EventSink& s) { sink = s; }, nullptr});
  // With no error callback, the event goes to the handler that the fixture's UnhandledErrors has
  // installed.
  auto sub = EventChannel(messenger.shell(), "events").listen([](const Value&) {});
  loop.runUntilIdle();
  sink->error("E", std::nullopt);
  loop.runUntilIdle();
  EXPECT_THAT(unhandled.take(), ElementsAre("PlatformError(E, null, null)"));
}

}  // namespace
}  // namespace qv::channels
