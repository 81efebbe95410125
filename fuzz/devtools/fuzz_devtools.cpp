// Any bytes from the engine's pipe: cut into messages and handled by a plugin with one live
// instance. Nothing may crash, hang or read out of bounds; the plugin keeps serving.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "browser_plugin/chromium/fake_engine.h"
#include "browser_plugin/chromium/message_splitter.h"
#include "browser_plugin/chromium/plugin_harness.h"

namespace {

using namespace qv;
using namespace qv::browser_plugin;

struct World {
  runtime::TestLoop loop;
  channels::Messenger messenger;
  testing::RecordingSink sink;
  testing::RecordingRoute route;
  testing::FakeEngine engine;
  // Downloads the input starts reserve their names here, never in the user's folder.
  struct Folder {
    std::string path = [] {
      char name[] = "/tmp/qv-fuzz-downloads-XXXXXX";
      if (!mkdtemp(name)) std::abort();
      return std::string(name);
    }();
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } downloads;
  std::optional<ChromiumBrowserPlugin> plugin;
  runtime::Subscription events;

  World() {
    runtime::setUnhandledErrorHandler([](std::exception_ptr) {});
    PluginOptions options;
    options.launch.binary = "/nonexistent/engine";
    options.launch.profileDirectory = "/tmp/unused-profile";
    options.downloadDirectory = downloads.path;
    options.connect = [this] { return engine.connect(); };
    plugin.emplace(messenger.native(), sink, route, options);
    auto reply =
        channels::MethodChannel(messenger.shell(), protocol::kGlobalChannel).invoke("initialize");
    loop.runUntilIdle();
    if (!reply.isComplete() || reply.failed()) std::abort();
    events = channels::EventChannel(messenger.shell(), ChromiumBrowserPlugin::eventsChannel(1))
                 .listen([](const channels::Value&) {});
    channels::MethodChannel(messenger.shell(), ChromiumBrowserPlugin::instanceChannel(1))
        .invoke("loadUrl", "https://a.test/");
    loop.runUntilIdle();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MessageSplitter splitter;
  // Two chunks, so that messages also arrive cut in two.
  std::size_t half = size / 2;
  for (auto chunk : {bytes.substr(0, half), bytes.substr(half)}) {
    for (auto& message : splitter.feed(chunk)) world.engine.deliver(message);
  }
  world.loop.runUntilIdle();
  return 0;
}
