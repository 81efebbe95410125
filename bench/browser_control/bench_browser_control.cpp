// The two hot paths of the browser control: a touch update from the view to the bytes that
// the messenger carries, and a "historyChanged" event from the decoder to its listener.

#include <benchmark/benchmark.h>

#include <memory>

#include "shell/browser_control/webview.h"
#include "toolkit/channels/codec.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/runtime/test_loop.h"

namespace {

using qv::channels::Value;

constexpr char kInstance[] = "io.qzr.webview.win/1";
constexpr char kEvents[] = "io.qzr.webview.win/1/events";

// An initialized controller over a minimal native side that answers everything at once.
struct Setup {
  qv::runtime::TestLoop loop;
  qv::channels::Messenger messenger;
  std::shared_ptr<qv::shell::WebviewController> controller;
  std::size_t messagesSeen = 0;

  Setup() {
    qv::channels::MethodChannel(messenger.native(), "io.qzr.webview.win")
        .setMethodCallHandler([](const qv::channels::MethodCall&) {
          return qv::runtime::Pending<Value>::value(Value::map({{"textureId", 1}}));
        });
    messenger.native().setHandler(kInstance,
                                  [this](qv::channels::Bytes, qv::channels::Reply reply) {
                                    ++messagesSeen;
                                    reply(qv::channels::encodeSuccess(Value()));
                                  });
    qv::channels::EventChannelHandler::install(messenger.native(), kEvents, {});
    controller = qv::shell::WebviewController::create(messenger.shell());
    controller->initialize().ignore();
    loop.runUntilIdle();
  }
};

// From the call to the moment it returns, its message handed to the messenger. The replies
// are drained every 1024 calls, outside the measurement.
void BM_SetPointerUpdate(benchmark::State& state) {
  Setup s;
  std::size_t calls = 0;
  double x = 0;
  for (auto _ : state) {
    auto sent = s.controller->_setPointerUpdate(qv::shell::WebviewPointerEventKind::update, 3,
                                                {x, 20}, 0, 1);
    benchmark::DoNotOptimize(sent);
    x += 0.5;
    if (++calls % 1024 == 0) {
      state.PauseTiming();
      s.loop.runUntilIdle();
      state.ResumeTiming();
    }
  }
  s.loop.runUntilIdle();
  if (s.messagesSeen != calls) state.SkipWithError("a pointer update did not arrive");
}
BENCHMARK(BM_SetPointerUpdate);

// The channel layer's share of the above: the same message through a bare method channel.
void BM_InvokeSameMessageBaseline(benchmark::State& state) {
  Setup s;
  const qv::channels::MethodChannel channel(s.messenger.shell(), kInstance);
  const std::string method = "setPointerUpdate";
  std::size_t calls = 0;
  double x = 0;
  for (auto _ : state) {
    auto sent =
        channel.invoke(method, Value(qv::channels::List{Value(3), Value(5), Value(x), Value(20.0),
                                                        Value(0.0), Value(1.0)}));
    benchmark::DoNotOptimize(sent);
    x += 0.5;
    if (++calls % 1024 == 0) {
      state.PauseTiming();
      s.loop.runUntilIdle();
      state.ResumeTiming();
    }
  }
  s.loop.runUntilIdle();
}
BENCHMARK(BM_InvokeSameMessageBaseline);

Value historyEvent() {
  return Value::map({{"type", "historyChanged"},
                     {"value", Value::map({{"canGoBack", true}, {"canGoForward", false}})}});
}

// From the decoder's call to the listener that receives the decoded record.
void BM_HistoryChangedToListener(benchmark::State& state) {
  Setup s;
  std::size_t heard = 0;
  auto subscription = s.controller->historyChanged().listen(
      [&](const qv::shell::HistoryChanged& h) { heard += h.canGoBack ? 1 : 0; });
  const Value event = historyEvent();
  std::size_t sent = 0;
  for (auto _ : state) {
    s.controller->_handleEvent(event);
    s.loop.runUntilIdle();
    ++sent;
  }
  if (heard != sent) state.SkipWithError("an event did not reach the listener");
}
BENCHMARK(BM_HistoryChangedToListener);

// The same, starting from the event's bytes arriving on the events channel (codec included).
void BM_HistoryChangedBytesToListener(benchmark::State& state) {
  Setup s;
  std::size_t heard = 0;
  auto subscription =
      s.controller->historyChanged().listen([&](const qv::shell::HistoryChanged&) { ++heard; });
  const qv::channels::Bytes bytes = qv::channels::encodeSuccess(historyEvent());
  std::size_t sent = 0;
  for (auto _ : state) {
    s.messenger.native().send(kEvents, bytes).ignore();
    s.loop.runUntilIdle();
    ++sent;
  }
  if (heard != sent) state.SkipWithError("an event did not reach the listener");
}
BENCHMARK(BM_HistoryChangedBytesToListener);

}  // namespace
