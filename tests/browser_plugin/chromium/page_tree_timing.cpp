// How long after a page has loaded its accessibility tree is there to read, with the real
// engine: the median of several loads. A measurement to run by hand, not a test:
//   chromium_page_tree_timing [runs] [list items on the page]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "browser_plugin/chromium/ax_tree.h"
#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "plugin_harness.h"

using namespace qv;
using namespace qv::browser_plugin;
using Clock = std::chrono::steady_clock;

namespace {

// Pumps the loop finely, so that what arrives is handled within a fraction of a millisecond.
bool pump(runtime::TestLoop& loop, const std::function<bool()>& done) {
  // Long enough for a page of a hundred thousand elements on a busy machine.
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  // The deadline is looked at only between rounds, so a round that has begun still gets its check
  // of done().
  while (Clock::now() < deadline) {
    // Everything that is ready runs before done() is asked, so the condition sees the state after
    // the whole batch and not halfway through it.
    loop.runUntilIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The loop's clock is a fake one and does not follow the sleep. Without this step, timers set
    // on the loop would not come due.
    loop.advance(std::chrono::microseconds(200));
  }
  return false;
}

// Counting in double keeps the fraction: 1500 microseconds become 1.5.
double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy because it sorts. For an even count it averages the middle two: 4, 1, 3, 2 sorts to
// 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5. The list must not be empty, which main ensures by making
// at least one counted run.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, and max turns that into one run. For the item count
  // below, 0 is a valid answer and means an empty list.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const int items = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
  // The process id keeps two measurements running at the same time out of each other's directory.
  const auto profile =
      std::filesystem::temp_directory_path() / ("qv-tree-timing-" + std::to_string(::getpid()));
  std::filesystem::create_directories(profile);
  {
    // The block closes the file, so its whole text is written out before the engine is asked to
    // load it.
    std::ofstream page(profile / "page.html");
    page << "<title>Timing</title><h1>Welcome</h1><a href='#x'>Go on</a><button>Send</button>"
            "<input aria-label='Email'><ul>";
    for (int i = 0; i < items; ++i) page << "<li>Item " << i << "</li>";
    // This paragraph comes last in the document, and its text "End" is what complete() looks for.
    page << "</ul><p id=last>End</p>";
  }

  runtime::TestLoop loop;
  channels::Messenger messenger;
  testing::RecordingSink sink;
  testing::RecordingRoute route;
  PluginOptions options;
  options.launch.profileDirectory = (profile / "engine").string();
  options.downloadDirectory = (profile / "downloads").string();
  std::optional<ChromiumBrowserPlugin> plugin;
  plugin.emplace(messenger.native(), sink, route, options);

  // Empty means not seen yet in the current run. The callbacks below fill each one once, and the
  // loop clears both before the next load.
  std::optional<Clock::time_point> loaded;
  std::optional<Clock::time_point> treeReady;
  std::int64_t texture = 0;
  // The whole page's tree, or as much of it as the cap lets through.
  const auto complete = [&] {
    const auto* tree = plugin->pageTree(texture);
    if (!tree) return false;
    // A tree that has reached the cap may have been cut before "End", so waiting for that text
    // could run into the timeout.
    if (tree->nodes.size() >= AxTreeCaps{}.nodes) return true;
    for (const auto& node : tree->nodes) {
      if (node.role == ui::SemanticsRole::text && node.name == "End") return true;
    }
    return false;
  };
  plugin->setChangeListener([&](std::int64_t) {
    // Only the first complete tree sets the time; later changes leave it alone.
    if (!treeReady && complete()) treeReady = Clock::now();
  });
  plugin->setAssistiveClients(ui::AssistiveClients::listening);

  auto init = channels::MethodChannel(messenger.shell(), protocol::kGlobalChannel)
                  .invoke("initialize", channels::Value());
  // failed() is asked only after the pump has seen the reply arrive.
  if (!pump(loop, [&] { return init.isComplete(); }) || init.failed()) {
    std::fprintf(stderr, "the engine did not start\n");
    return 1;
  }
  texture = init.peek().find("textureId")->asInt();
  auto events =
      channels::EventChannel(messenger.shell(), ChromiumBrowserPlugin::eventsChannel(texture))
          .listen([&](const channels::Value& e) {
            const auto* type = e.find("type");
            const auto* value = e.find("value");
            // Value 2 is the state in which a load is over. Other states and repeats do not touch
            // the time.
            if (type && value && type->asString() == "loadingStateChanged" &&
                *value == channels::Value(2) && !loaded) {
              loaded = Clock::now();
            }
          });
  channels::MethodChannel instance(messenger.shell(),
                                   ChromiumBrowserPlugin::instanceChannel(texture));
  instance.invoke("setSize", channels::Value::list({800.0, 600.0, 1.0})).ignore();

  std::vector<double> afterLoad;
  std::vector<double> fromStart;
  // Runs from 0 to runs inclusive, so 9 runs make 10 loads, of which 9 are counted.
  for (int run = 0; run <= runs; ++run) {
    loaded.reset();
    treeReady.reset();
    const auto started = Clock::now();
    // The number in the query gives each load an address of its own while the file stays the same.
    const std::string url =
        "file://" + (profile / "page.html").string() + "?run=" + std::to_string(run);
    instance.invoke("loadUrl", channels::Value(url)).ignore();
    if (!pump(loop, [&] { return loaded && treeReady; })) {
      std::fprintf(stderr, "run %d: no tree (%s)\n", run,
                   loaded ? "the page had loaded" : "the page had not loaded");
      return 1;
    }
    // The first load also starts the engine's renderer: left out.
    if (run == 0) continue;
    // Negative if the tree was complete before the load was reported as over, since the two are
    // waited for in either order.
    afterLoad.push_back(ms(*treeReady - *loaded));
    fromStart.push_back(ms(*treeReady - started));
    std::printf("run %d: load done at %.1f ms, tree at %.1f ms (%zu nodes)\n", run,
                ms(*loaded - started), ms(*treeReady - started),
                plugin->pageTree(texture)->nodes.size());
  }
  std::printf(
      "median over %d loads, %d list items: tree %.1f ms after the load completed, "
      "%.1f ms after the load was asked\n",
      runs, items, median(afterLoad), median(fromStart));
  // The cancellation needs the plugin to answer, so it is pumped to its end before the plugin is
  // destroyed.
  auto cancelled = events.cancel();
  pump(loop, [&] { return cancelled.isComplete(); });
  // The plugin goes before the directory that holds its profile and downloads. Passing an error
  // code keeps a failed removal from throwing.
  plugin.reset();
  std::error_code ignored;
  std::filesystem::remove_all(profile, ignored);
  return 0;
}
