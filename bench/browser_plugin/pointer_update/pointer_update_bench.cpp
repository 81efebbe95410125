// One touch-contact update from the shell's side of the channel to the browser: decoded,
// translated and handed on, with its reply back on the shell's side. The WebView2 plugin
// hands it to its instance interface; the Linux plugin to the DevTools transport.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "browser_plugin/chromium/fake_engine.h"
#include "browser_plugin/chromium/plugin_harness.h"
#include "browser_plugin/webview2/channels/webview2_plugin.h"
#include "protocol/channel_names.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/runtime/test_loop.h"

namespace {

using namespace qv;
using channels::Value;

// An instance that takes everything and keeps only a count.
class CountingInstance final : public browser_plugin::webview2::BrowserInstance {
 public:
  runtime::Pending<void> ready() override { return runtime::Pending<void>::done(); }
  void navigate(const std::string&) override {}
  void goBack() override {}
  runtime::Pending<std::string> addScriptOnDocumentCreated(const std::string&) override {
    return runtime::Pending<std::string>::value("");
  }
  void setBackgroundColor(std::uint32_t) override {}
  void setDefaultContextMenus(protocol::ContextMenus) override {}
  void setBounds(browser_plugin::webview2::PixelSize, double) override {}
  void sendMouse(const browser_plugin::webview2::MouseInput&) override {}
  void sendTouch(const browser_plugin::webview2::TouchInput& input) override {
    benchmark::DoNotOptimize(input);
    ++touches;
  }
  void releaseFocus() override {}
  std::int64_t touches = 0;
};

// Plays both the runtime and the texture slots, so the benchmark passes this one object to the
// plugin twice. Whoever calls createInstance owns the instance; last only points at it and is
// valid while that owner keeps it. A second createInstance would move last to the newer instance.
class OneInstanceRuntime final : public browser_plugin::webview2::BrowserRuntime,
                                 public browser_plugin::webview2::TextureSlots {
 public:
  std::optional<std::string> version() override { return "1"; }
  std::unique_ptr<browser_plugin::webview2::BrowserInstance> createInstance(
      std::int64_t, std::weak_ptr<browser_plugin::webview2::InstanceEvents>) override {
    auto instance = std::make_unique<CountingInstance>();
    last = instance.get();
    return instance;
  }
  std::int64_t reserve() override { return 1; }
  void release(std::int64_t) override {}
  CountingInstance* last = nullptr;
};

// Sends the update and runs the loop until its reply is back.
void send(runtime::TestLoop& loop, const channels::MethodChannel& channel, double x) {
  // Two integers, then four doubles; x is the only value that differs from one call to the next.
  auto reply = channel.invoke("setPointerUpdate", Value::list({3, 5, x, 20.0, 0.0, 1.0}));
  loop.runUntilIdle();
  // A missing or failed reply throws, so an update that was dropped early cannot pass for a fast
  // one.
  if (!reply.isComplete() || reply.failed()) throw Error("setPointerUpdate was not answered");
}

// Asks the global channel for an instance and returns its textureId, from which the callers build
// the name of the instance's own channel. The plugin must already be attached to the messenger, so
// both benchmarks construct it before calling this.
std::int64_t initialize(runtime::TestLoop& loop, channels::Messenger& messenger) {
  auto reply =
      channels::MethodChannel(messenger.shell(), protocol::kGlobalChannel).invoke("initialize");
  browser_plugin::testing::pumpUntil(loop, [&] { return reply.isComplete(); });
  if (!reply.isComplete() || reply.failed()) throw Error("initialize failed");
  return reply.peek().find("textureId")->asInt();
}

void BM_WebView2PointerUpdate(benchmark::State& state) {
  runtime::TestLoop loop;
  channels::Messenger messenger;
  OneInstanceRuntime runtime;
  browser_plugin::webview2::WebView2Plugin plugin(messenger.native(), runtime, runtime);
  channels::MethodChannel channel(messenger.shell(),
                                  protocol::instanceChannelName(initialize(loop, messenger)));
  // This untimed update carries 1 as its second value where the timed ones carry 5. It is the
  // extra touch in the check after the loop.
  channel.invoke("setPointerUpdate", Value::list({3, 1, 10.0, 20.0, 0.0, 1.0}));
  loop.runUntilIdle();
  double x = 0;
  for (auto _ : state) send(loop, channel, x += 0.5);
  // One touch per iteration plus the untimed first one: 1000 iterations must give 1001. The
  // replies alone would not show that the instance was reached.
  if (runtime.last->touches != static_cast<std::int64_t>(state.iterations()) + 1) {
    state.SkipWithError("not every update reached the instance");
  }
}
BENCHMARK(BM_WebView2PointerUpdate)->Repetitions(9)->ReportAggregatesOnly();

void BM_ChromiumPointerUpdate(benchmark::State& state) {
  runtime::TestLoop loop;
  channels::Messenger messenger;
  browser_plugin::testing::RecordingSink sink;
  browser_plugin::testing::RecordingRoute route;
  browser_plugin::testing::FakeEngine engine;
  browser_plugin::PluginOptions options;
  options.launch.binary = "/nonexistent/engine";
  options.launch.profileDirectory = "/tmp/unused-profile";
  // The connection comes from the fake engine, captured by reference. Engine, sink and route are
  // declared before the plugin, so they are destroyed after it.
  options.connect = [&engine] { return engine.connect(); };
  browser_plugin::ChromiumBrowserPlugin plugin(messenger.native(), sink, route, options);
  channels::MethodChannel channel(messenger.shell(),
                                  protocol::instanceChannelName(initialize(loop, messenger)));
  channel.invoke("setPointerUpdate", Value::list({3, 1, 10.0, 20.0, 0.0, 1.0}));
  loop.runUntilIdle();
  double x = 0;
  // Counts updates so that the log is emptied at 4096, 8192 and so on, which bounds its growth.
  // The clearing is timed too, spread over 4096 updates.
  std::size_t n = 0;
  for (auto _ : state) {
    send(loop, channel, x += 0.5);
    // The fake engine keeps what it was sent; it is not what is measured.
    if (++n % 4096 == 0) engine.log.clear();
  }
}
BENCHMARK(BM_ChromiumPointerUpdate)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace
