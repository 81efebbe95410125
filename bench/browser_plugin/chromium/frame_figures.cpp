// Whole-engine frame figures of the browser plugin, against a page that repaints every
// animation frame:
// - frames per second the plugin publishes into the window's texture registry, beside a bare
//   pipe client that starts the same engine with the same flags, opens the same page at the
//   same size with the same screencast, and only receives and acknowledges frames;
// - the time from a frame's arrival on the pipe to the window's presented frame that shows
//   it, with a real window on Qt's platform of the environment (offscreen by default).
// The plugin and the bare client run one after the other, taking turns at going first, each
// with a fresh engine and profile. Figures are medians over the runs; each run's figures go to
// stderr.
//
// With --sharpness it measures instead how sharp text stays in the engine's JPEG frames at
// each quality, against a PNG capture of the same page (see measureSharpness).
//
// Usage: frame_figures --url URL [--flags FILE] [--size WxH]... [--runs N] [--warmup S]
//                      [--seconds S] [--sharpness]
// FILE holds extra engine arguments, one a line (the stand-in's host mapping).

#include <sys/resource.h>
#include <turbojpeg.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_plugin/chromium/base64.h"
#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "browser_plugin/chromium/engine_process.h"
#include "browser_plugin/chromium/engine_session.h"
#include "browser_plugin/chromium/json_fields.h"
#include "browser_plugin/chromium/page_set_up.h"
#include "desktop/qt/qt_event_loop.h"
#include "desktop/qt/window_host.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/runtime/errors.h"

namespace {

using namespace qv;
namespace bp = qv::browser_plugin;
using bp::json;
using runtime::Clock;
using namespace std::chrono_literals;

struct PageSize {
  int width = 0;
  int height = 0;
  std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

struct Options {
  std::string url;
  std::vector<std::string> engineFlags;
  std::vector<PageSize> sizes;
  int runs = 3;
  runtime::Duration warmup = 1s;
  runtime::Duration measured = 5s;
  std::filesystem::path work;  // profiles of the runs' engines
  bool sharpness = false;
};

// ---- Running the Qt loop from straight-line code ----

bool runUntil(const std::function<bool()>& done, runtime::Duration limit) {
  if (done()) return true;
  auto deadline = Clock::now() + limit;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done() || Clock::now() >= deadline) loop.quit();
  });
  check.start(10);
  loop.exec();
  return done();
}

void runFor(runtime::Duration duration) {
  QEventLoop loop;
  QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(duration), Qt::PreciseTimer,
                     &loop, &QEventLoop::quit);
  loop.exec();
}

template <class T>
runtime::detail::Stored<T> await(runtime::Pending<T> pending, const std::string& what) {
  if (!runUntil([&] { return pending.isComplete(); }, 30s)) {
    throw Error(what + " did not finish within 30 s");
  }
  if (pending.failed()) std::rethrow_exception(pending.error());
  return pending.peek();
}

double millisecondsSince(runtime::TimePoint t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time this process used so far, all threads, in seconds.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

double seconds(runtime::Duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string fixed(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

bp::EngineLaunchOptions launchOptions(const Options& options, const std::string& profile) {
  bp::EngineLaunchOptions launch;
  launch.profileDirectory = (options.work / profile).string();
  launch.extraArguments = options.engineFlags;
  return launch;
}

// ---- The plugin, drawing into a real window ----

// Milliseconds from a frame's arrival to each step it passed, one list per step.
struct Steps {
  std::vector<double> recognised;
  std::vector<double> acknowledged;
  std::vector<double> decoded;
  std::vector<double> published;

  void add(const host::FrameTimes& t, runtime::TimePoint published_at) {
    auto since = [&](runtime::TimePoint at) {
      return std::chrono::duration<double, std::milli>(at - t.arrived).count();
    };
    recognised.push_back(since(t.recognised));
    acknowledged.push_back(since(t.acknowledged));
    decoded.push_back(since(t.decoded));
    published.push_back(since(published_at));
  }
  void append(const Steps& other) {
    for (auto [to, from] :
         {std::pair{&recognised, &other.recognised}, std::pair{&acknowledged, &other.acknowledged},
          std::pair{&decoded, &other.decoded}, std::pair{&published, &other.published}}) {
      to->insert(to->end(), from->begin(), from->end());
    }
  }
};

// The window's texture registry as the plugin's frame sink, counting what it takes.
class CountingFrames final : public host::FrameSink {
 public:
  explicit CountingFrames(desktop::TextureRegistry& textures) : textures_(textures) {}
  std::int64_t registerTexture() override { return textures_.registerTexture(); }
  void unregisterTexture(std::int64_t id) override { textures_.unregisterTexture(id); }
  std::vector<std::uint8_t> buffer(std::size_t bytes) override { return textures_.buffer(bytes); }
  void publish(std::int64_t id, host::Frame frame) override {
    const int width = frame.width;
    const host::FrameTimes times = frame.times;
    textures_.publish(id, std::move(frame));
    const runtime::TimePoint published = Clock::now();
    lastWidth_ = width;
    ++published_;
    if (recording_) {
      std::lock_guard lock(mutex_);
      steps_.add(times, published);
    }
  }
  std::uint64_t published() const { return published_; }
  int lastWidth() const { return lastWidth_; }
  void record(bool on) { recording_ = on; }
  // While recording: from each frame's arrival on the pipe to each step up to the registry.
  Steps steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  desktop::TextureRegistry& textures_;
  std::atomic<std::uint64_t> published_{0};
  std::atomic<int> lastWidth_{0};
  std::atomic<bool> recording_{false};
  mutable std::mutex mutex_;
  Steps steps_;
};

// The plugin's connection to its engine, counting the frames the engine sends it (taken off
// the connection where it is read).
class CountingTransport final : public bp::DevToolsTransport {
 public:
  // The count is shared: the engine's session may outlive the plugin by a turn of the loop.
  CountingTransport(std::unique_ptr<bp::DevToolsTransport> inner,
                    std::shared_ptr<std::atomic<std::uint64_t>> received)
      : inner_(std::move(inner)), received_(std::move(received)) {}
  void start(Receiver receiver) override {
    receiver.take = [received = received_, take = std::move(receiver.take)](
                        std::string& text, runtime::TimePoint arrived, const Reply& reply) {
      const bool taken = take && take(text, arrived, reply);
      if (taken) ++*received;
      return taken;
    };
    inner_->start(std::move(receiver));
  }
  void send(const std::string& message) override { inner_->send(message); }

 private:
  std::unique_ptr<bp::DevToolsTransport> inner_;
  std::shared_ptr<std::atomic<std::uint64_t>> received_;
};

class NoKeyboard final : public host::KeyboardRoute {
 public:
  void claim(host::KeyboardSink&) override {}
  void release() override {}
  int heldModifiers() const override { return 0; }
};

// Draws the texture over the whole window and, while recording, how long after its arrival
// each newly shown frame was presented.
class TextureClient final : public ui::WindowClient {
 public:
  explicit TextureClient(desktop::QtWindowHost& host) : host_(host) {}

  void show(std::int64_t textureId) {
    textureId_ = textureId;
    host_.requestFrame();
  }
  void record(bool on) { recording_ = on; }
  const std::vector<double>& latenciesMs() const { return latencies_; }
  const std::vector<double>& presentMs() const { return presents_; }
  std::size_t ambiguous() const { return ambiguous_; }

  void drawFrame() override {
    graphics::DisplayList list{size_, dpr_, {}};
    if (textureId_) {
      list.ops.push_back(graphics::DrawTexture{{0, 0, size_.width, size_.height}, textureId_});
    }
    auto& textures = host_.textures();
    runtime::TimePoint before = textures.newestFrameArrival(textureId_);
    runtime::TimePoint painting = Clock::now();
    host_.present(list);
    runtime::TimePoint presented = Clock::now();
    if (recording_) {
      presents_.push_back(std::chrono::duration<double, std::milli>(presented - painting).count());
    }
    runtime::TimePoint after = textures.newestFrameArrival(textureId_);
    if (after == shown_ || after == runtime::TimePoint{}) return;
    // A frame published while this one was painted leaves unknown which of the two is shown:
    // neither counts.
    if (before == after && recording_) {
      latencies_.push_back(std::chrono::duration<double, std::milli>(presented - after).count());
    } else if (before != after && recording_) {
      ++ambiguous_;
    }
    shown_ = after;
  }
  void setWindowMetrics(graphics::Size size, double dpr, graphics::Insets) override {
    size_ = size;
    dpr_ = dpr;
    host_.requestFrame();
  }
  void dispatchPointer(const ui::PointerEvent&) override {}
  bool dispatchKey(const ui::KeyEvent&) override { return false; }
  void requestBack() override {}

 private:
  desktop::QtWindowHost& host_;
  std::int64_t textureId_ = 0;
  graphics::Size size_;
  double dpr_ = 1;
  bool recording_ = false;
  runtime::TimePoint shown_{};
  std::vector<double> latencies_;
  std::vector<double> presents_;
  std::size_t ambiguous_ = 0;
};

// Frames per second, and the share of one core this process used meanwhile.
struct Rate {
  double framesPerSecond = 0;
  double cpuShare = 0;
};

struct PluginRun {
  double framesPerSecond = 0;
  double cpuShare = 0;
  double cpuMsPerFrame = 0;
  double receivedPerSecond = 0;
  std::vector<double> latenciesMs;
  Steps steps;
  std::vector<double> presentMs;
  std::size_t ambiguous = 0;
};

PluginRun runPlugin(const Options& options, PageSize size, const std::string& profile) {
  desktop::QtWindowHost host(runtime::EventLoop::current());
  host.window().resize(size.width, size.height);
  TextureClient client(host);
  host.setClient(client);
  host.show();
  CountingFrames frames(host.textures());
  NoKeyboard keyboard;
  channels::Messenger messenger;
  bp::PluginOptions pluginOptions;
  pluginOptions.launch = launchOptions(options, profile);
  pluginOptions.downloadDirectory = (options.work / profile / "downloads").string();
  auto received = std::make_shared<std::atomic<std::uint64_t>>(0);
  pluginOptions.connect = [received, launch = pluginOptions.launch] {
    return std::make_unique<CountingTransport>(bp::EngineProcess::launch(launch), received);
  };
  PluginRun run;
  {
    bp::ChromiumBrowserPlugin plugin(messenger.native(), frames, keyboard, pluginOptions);
    channels::Value reply = await(
        channels::MethodChannel(messenger.shell(), protocol::kGlobalChannel).invoke("initialize"),
        "initialize");
    const channels::Value* texture = reply.isMap() ? reply.find("textureId") : nullptr;
    if (!texture || !texture->isInt()) throw Error("initialize gave no texture id");
    std::int64_t id = texture->asInt();
    client.show(id);
    channels::MethodChannel instance(messenger.shell(),
                                     bp::ChromiumBrowserPlugin::instanceChannel(id));
    await(instance.invoke("setSize",
                          channels::Value::list({double(size.width), double(size.height), 1.0})),
          "setSize");
    await(instance.invoke("loadUrl", channels::Value(options.url)), "loadUrl");
    if (!runUntil([&] { return frames.lastWidth() == size.width; }, 20s)) {
      throw Error("the plugin published no frame of " + size.name());
    }
    runFor(options.warmup);
    std::uint64_t first = frames.published();
    std::uint64_t firstReceived = *received;
    double cpu = cpuSeconds();
    auto start = Clock::now();
    client.record(true);
    frames.record(true);
    runFor(options.measured);
    client.record(false);
    frames.record(false);
    double elapsed = seconds(Clock::now() - start);
    const double used = cpuSeconds() - cpu;
    const auto published = static_cast<double>(frames.published() - first);
    run.framesPerSecond = published / elapsed;
    run.receivedPerSecond = static_cast<double>(*received - firstReceived) / elapsed;
    run.cpuShare = used / elapsed;
    run.cpuMsPerFrame = published > 0 ? 1000 * used / published : 0;
    await(channels::MethodChannel(messenger.shell(), protocol::kGlobalChannel)
              .invoke("dispose", channels::Value(id)),
          "dispose");
  }
  run.latenciesMs = client.latenciesMs();
  run.steps = frames.steps();
  run.presentMs = client.presentMs();
  run.ambiguous = client.ambiguous();
  return run;
}

// ---- The bare pipe client ----

class BareTargets final : public bp::PageTargets {
 public:
  void newWindow(const std::string&, const std::string&, const std::string&,
                 const std::string&) override {}
  void browserEvent(const std::string&, const json&) override {}
  void engineGone(const std::string&) override { gone = true; }
  bool gone = false;
};

json windowParams(const std::string& targetId) {
  return {{"targetId", targetId}};
}

// A fresh engine with one page of the given size, waiting to run: the caller listens to the
// page's session, then lets it run and navigates it.
struct BarePage {
  std::shared_ptr<bp::EngineSession> engine;
  std::string session;
};

BarePage openBarePage(const Options& options, PageSize size, const std::string& profile,
                      BareTargets& targets) {
  auto launch = launchOptions(options, profile);
  auto engine = std::make_shared<bp::EngineSession>(bp::EngineProcess::launch(launch), 20s,
                                                    launch.deviceScaleFactor, targets);
  auto& client = engine->client();
  await(engine->configure({(options.work / profile / "downloads").string()}), "configure");
  auto page = await(engine->createPage(size.width, size.height), "createPage");
  json window = await(client.send("Browser.getWindowForTarget", windowParams(page.targetId)),
                      "Browser.getWindowForTarget");
  json contents = {{"windowId", bp::intField(window, "windowId").value_or(-1)},
                   {"width", size.width},
                   {"height", size.height}};
  await(client.send("Browser.setContentsSize", contents), "Browser.setContentsSize");
  return {engine, page.sessionId};
}

Rate runBare(const Options& options, PageSize size, const std::string& profile) {
  BareTargets targets;
  auto [engine, session] = openBarePage(options, size, profile, targets);
  auto& client = engine->client();
  // Acknowledged where the pipe is read, as the plugin's are; only counted here.
  std::atomic<std::uint64_t> frames{0};
  std::atomic<int> frameWidth{0};
  engine->frames().route(session, [&](bp::EncodedFrame frame) {
    frameWidth = frame.width;
    ++frames;
  });
  await(client.send("Page.startScreencast", bp::screencastParameters(), session),
        "Page.startScreencast");
  await(client.send("Runtime.runIfWaitingForDebugger", json::object(), session),
        "Runtime.runIfWaitingForDebugger");
  await(client.send("Page.navigate", {{"url", options.url}}, session), "Page.navigate");
  if (!runUntil([&] { return frameWidth == size.width; }, 20s)) {
    throw Error("the bare client received no frame of " + size.name());
  }
  runFor(options.warmup);
  std::uint64_t first = frames;
  double cpu = cpuSeconds();
  auto start = Clock::now();
  runFor(options.measured);
  double elapsed = seconds(Clock::now() - start);
  Rate rate{static_cast<double>(frames - first) / elapsed, (cpuSeconds() - cpu) / elapsed};
  engine->frames().unroute(session);
  if (targets.gone) throw Error("the engine went away during the bare client's run");
  return rate;
}

// ---- Text sharpness of the frames ----

// One capture of the page as the engine encodes it, decoded to RGB.
struct Capture {
  QImage image;
  std::size_t bytes = 0;  // base64 text on the pipe, as a frame takes it
  double decodeMs = 0;    // median time to decode it the way the plugin does (turbojpeg)
};

Capture capture(bp::DevToolsClient& client, const std::string& session, const json& params) {
  json reply =
      await(client.send("Page.captureScreenshot", params, session), "Page.captureScreenshot");
  auto data = bp::stringField(reply, "data");
  if (!data) throw Error("the capture had no data");
  auto bytes = bp::decodeBase64(*data);
  if (!bytes) throw Error("the capture's data was not base64");
  Capture c;
  c.bytes = data->size();
  c.image = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()))
                .convertToFormat(QImage::Format_RGB888);
  if (c.image.isNull()) throw Error("the capture did not decode");
  if (params.value("format", "") == "jpeg") {
    tjhandle decoder = tjInitDecompress();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(c.image.width()) *
                                      static_cast<std::size_t>(c.image.height()) * 4);
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
      const auto start = Clock::now();
      tjDecompress2(decoder, bytes->data(), static_cast<unsigned long>(bytes->size()),
                    pixels.data(), c.image.width(), 0, c.image.height(), TJPF_BGRX, TJFLAG_FASTDCT);
      times.push_back(millisecondsSince(start));
    }
    tjDestroy(decoder);
    c.decodeMs = median(times);
  }
  return c;
}

// Mean absolute difference per channel (0-255) over every pixel, and over the pixels on the
// text's edges only (where the PNG's luminance steps by 48 or more to the next pixel), which
// is where blur shows.
std::pair<double, double> difference(const QImage& reference, const QImage& image) {
  if (reference.size() != image.size()) throw Error("the captures differ in size");
  auto luminance = [](const uchar* p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; };
  double all = 0, edges = 0;
  std::size_t allCount = 0, edgeCount = 0;
  for (int y = 0; y + 1 < reference.height(); ++y) {
    const uchar* r = reference.constScanLine(y);
    const uchar* below = reference.constScanLine(y + 1);
    const uchar* m = image.constScanLine(y);
    for (int x = 0; x + 1 < reference.width(); ++x) {
      const uchar* rp = r + 3 * x;
      const uchar* mp = m + 3 * x;
      const double d =
          (std::abs(rp[0] - mp[0]) + std::abs(rp[1] - mp[1]) + std::abs(rp[2] - mp[2])) / 3.0;
      all += d;
      ++allCount;
      const int l = luminance(rp);
      if (std::abs(l - luminance(rp + 3)) >= 48 || std::abs(l - luminance(below + 3 * x)) >= 48) {
        edges += d;
        ++edgeCount;
      }
    }
  }
  return {allCount ? all / static_cast<double>(allCount) : 0,
          edgeCount ? edges / static_cast<double>(edgeCount) : 0};
}

// Captures the page once as PNG and at each JPEG quality, with the same encoder the screencast
// uses, and prints how far each JPEG is from the PNG, what a frame weighs and how long it takes
// to decode. Frame rates at a quality are what the plain run of this program measures.
void measureSharpness(const Options& options, PageSize size) {
  BareTargets targets;
  auto [engine, session] = openBarePage(options, size, "sharpness-" + size.name(), targets);
  auto& client = engine->client();
  bool loaded = false;
  client.setEventHandler(session, [&](const std::string& method, const json&) {
    if (method == "Page.loadEventFired") loaded = true;
  });
  await(client.send("Page.enable", json::object(), session), "Page.enable");
  await(client.send("Runtime.runIfWaitingForDebugger", json::object(), session),
        "Runtime.runIfWaitingForDebugger");
  await(client.send("Page.navigate", {{"url", options.url}}, session), "Page.navigate");
  if (!runUntil([&] { return loaded; }, 20s)) throw Error("the page did not load");
  runFor(options.warmup);
  const Capture png = capture(client, session, {{"format", "png"}});
  std::cout << "text sharpness " << size.name() << " (" << options.url
            << "), JPEG against PNG; mean absolute difference per channel, 0-255:\n";
  for (int quality : {50, 60, 70, 80, 85, 90, 95, 100}) {
    const Capture jpeg = capture(client, session, {{"format", "jpeg"}, {"quality", quality}});
    const auto [all, edges] = difference(png.image, jpeg.image);
    std::cout << "  quality " << quality << ": all pixels " << fixed(all, 2) << ", text edges "
              << fixed(edges, 2) << "; frame " << fixed(static_cast<double>(jpeg.bytes) / 1024, 0)
              << " KiB of base64, decoded in " << fixed(jpeg.decodeMs, 2) << " ms\n";
  }
  std::cout << "  PNG for reference: " << fixed(static_cast<double>(png.bytes) / 1024, 0)
            << " KiB of base64\n";
  std::cout.flush();
  client.removeEventHandler(session);
}

// ---- Arguments and report ----

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "frame_figures: " << why
            << "\nusage: frame_figures --url URL [--flags FILE] [--size WxH]... [--runs N] "
               "[--warmup S] [--seconds S] [--sharpness]\n";
  std::exit(2);
}

runtime::Duration durationOf(const std::string& text) {
  double s = std::atof(text.c_str());
  if (!(s > 0 && s < 3600)) usage("bad duration " + text);
  return std::chrono::duration_cast<runtime::Duration>(std::chrono::duration<double>(s));
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--sharpness") {
      options.sharpness = true;
      continue;
    }
    if (i + 1 >= argc) usage("missing value after " + arg);
    std::string value = argv[++i];
    if (arg == "--url") {
      options.url = value;
    } else if (arg == "--flags") {
      std::ifstream in(value);
      if (!in) usage("cannot read " + value);
      for (std::string line; std::getline(in, line);) {
        if (!line.empty()) options.engineFlags.push_back(line);
      }
    } else if (arg == "--size") {
      PageSize size;
      if (std::sscanf(value.c_str(), "%dx%d", &size.width, &size.height) != 2 || size.width < 1 ||
          size.height < 1 || size.width > 8192 || size.height > 8192) {
        usage("bad size " + value);
      }
      options.sizes.push_back(size);
    } else if (arg == "--runs") {
      options.runs = std::atoi(value.c_str());
      if (options.runs < 1 || options.runs > 100) usage("bad run count " + value);
    } else if (arg == "--warmup") {
      options.warmup = durationOf(value);
    } else if (arg == "--seconds") {
      options.measured = durationOf(value);
    } else {
      usage("unknown argument " + arg);
    }
  }
  if (options.url.empty()) usage("--url is required");
  if (options.sizes.empty()) options.sizes = {{800, 600}, {1920, 1080}};
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Options options = parse(argc, argv);
  QGuiApplication app(argc, argv);
  desktop::QtEventLoop loop;
  runtime::LoopScope scope(loop);

  char work[] = "/tmp/qv-frame-figures-XXXXXX";
  if (!mkdtemp(work)) {
    std::perror("frame_figures: mkdtemp");
    return 1;
  }
  options.work = work;
  int status = 0;
  try {
    if (options.sharpness) {
      for (const PageSize& size : options.sizes) measureSharpness(options, size);
      options.sizes.clear();  // no frame figures asked for
    }
    for (const PageSize& size : options.sizes) {
      std::vector<double> plugin, received, bare, latencies, presents, pluginCpu, bareCpu,
          cpuPerFrame;
      Steps steps;
      std::size_t ambiguous = 0;
      for (int r = 0; r < options.runs; ++r) {
        std::string tag = size.name() + "-" + std::to_string(r);
        // Turns at going first, so that a machine growing busier favours neither.
        Rate b;
        if (r % 2) b = runBare(options, size, "bare-" + tag);
        PluginRun p = runPlugin(options, size, "plugin-" + tag);
        if (r % 2 == 0) b = runBare(options, size, "bare-" + tag);
        std::cerr << "run " << r + 1 << " at " << size.name() << ": plugin "
                  << fixed(p.framesPerSecond, 1) << "/s (received " << fixed(p.receivedPerSecond, 1)
                  << "/s, this process " << fixed(100 * p.cpuShare, 0)
                  << "% of a core), bare client " << fixed(b.framesPerSecond, 1) << "/s ("
                  << fixed(100 * b.cpuShare, 0) << "% of a core), latency median "
                  << fixed(median(p.latenciesMs), 1) << " ms over " << p.latenciesMs.size()
                  << " frames\n";
        plugin.push_back(p.framesPerSecond);
        pluginCpu.push_back(100 * p.cpuShare);
        cpuPerFrame.push_back(p.cpuMsPerFrame);
        bareCpu.push_back(100 * b.cpuShare);
        received.push_back(p.receivedPerSecond);
        bare.push_back(b.framesPerSecond);
        latencies.insert(latencies.end(), p.latenciesMs.begin(), p.latenciesMs.end());
        ambiguous += p.ambiguous;
        steps.append(p.steps);
        presents.insert(presents.end(), p.presentMs.begin(), p.presentMs.end());
      }
      double pluginMedian = median(plugin);
      double bareMedian = median(bare);
      double ratio = bareMedian > 0 ? 100 * pluginMedian / bareMedian : 0;
      std::cout << "frames " << size.name() << ": plugin " << fixed(pluginMedian, 1)
                << "/s, bare client " << fixed(bareMedian, 1) << "/s, ratio " << fixed(ratio, 0)
                << "% (goal >= 95%); the plugin received " << fixed(median(received), 1)
                << "/s; this process used " << fixed(median(pluginCpu), 0)
                << "% of a core with the plugin (" << fixed(median(cpuPerFrame), 2)
                << " ms of CPU a frame), " << fixed(median(bareCpu), 0)
                << "% with the bare client\n";
      std::cout
          << "frame arrival to presented " << size.name() << ": median "
          << fixed(median(latencies), 1) << " ms, spread " << fixed(percentile(latencies, 0.1), 1)
          << "-" << fixed(percentile(latencies, 0.9), 1) << " ms (10th-90th percentile), max "
          << fixed(latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end()), 1)
          << " ms, " << latencies.size() << " frames, " << ambiguous
          << " left out (goal <= " << (size.width * size.height > 1'000'000 ? 5 : 4) << " ms)\n";
      std::cout << "  steps, medians from arrival: recognised "
                << fixed(median(steps.recognised), 2) << " ms, acknowledged "
                << fixed(median(steps.acknowledged), 2) << " ms, decoded "
                << fixed(median(steps.decoded), 2) << " ms, published in the registry "
                << fixed(median(steps.published), 2) << " ms, presented "
                << fixed(median(latencies), 2) << " ms (painting and presenting "
                << fixed(median(presents), 2)
                << " ms; before it the wait for the window's frame)\n";
      std::cout.flush();
    }
  } catch (const std::exception& e) {
    std::cerr << "frame_figures: " << e.what() << "\n";
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(options.work, ignored);
  return status;
}
