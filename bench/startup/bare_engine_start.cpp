// The engine's own start-up to page pixels, with nothing of the shell around it: the peer that
// the shell's start to first page pixels is measured beside.
//
// Pipe mode: launches the engine exactly as the plugin does (same binary, flags, spawn and
// profile), creates one page target at the window's size, attaches, starts the same screencast
// and navigates, each step sent as soon as the one before answers, and stops at the first
// screencast frame whose decoded pixel shows the page's colour.
// Screenshot mode (--screenshot): the engine's fastest path to pixels, its own headless
// screenshot of the same address with the same flags; stops when the picture is written.
//
// Prints "first-page-pixels-realtime-ns: N" (wall clock, as the shell's driver reports it).
// Usage: bare_engine_start --url URL --profile DIR [--flags FILE] [--size WxH]
//                          [--pixel X Y RRGGBB] [--screenshot]

#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "browser_plugin/chromium/base64.h"
#include "browser_plugin/chromium/engine_flags.h"
#include "browser_plugin/chromium/engine_process.h"
#include "browser_plugin/chromium/json_fields.h"
#include "browser_plugin/chromium/page_set_up.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/event_loop.h"

// Passed to posix_spawn in screenshot mode, so the engine inherits this process's environment.
extern char** environ;

namespace {

using namespace qv;
namespace bp = qv::browser_plugin;
using bp::json;

struct Options {
  std::string url;
  std::string profile;
  std::vector<std::string> engineFlags;
  int width = 1280;
  int height = 800;
  int pixelX = 100;
  int pixelY = 100;
  unsigned colour = 0x1e88e5;
  int tolerance = 12;  // as the window driver's colour check
  bool screenshot = false;
};

// A point in time on the system clock, not a duration. Another process can set it against a start
// time it took from the same clock, which a clock private to this process would not allow.
long long wallClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Options parse(int argc, char** argv) {
  Options o;
  // Takes i by reference and leaves it on the value, so the loop's own increment moves on to the
  // next option. When the arguments run out, the error names the last one read: a lone "--url"
  // gives "a value must follow --url".
  auto next = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw Error(std::string("a value must follow ") + argv[i]);
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--url") {
      o.url = next(i);
    } else if (a == "--profile") {
      o.profile = next(i);
    } else if (a == "--flags") {
      // One flag per line, taken whole, so a flag may contain spaces. Empty lines are skipped.
      std::ifstream in(next(i));
      if (!in) throw Error("cannot read the flags file");
      for (std::string line; std::getline(in, line);) {
        if (!line.empty()) o.engineFlags.push_back(line);
      }
    } else if (a == "--size") {
      // Both numbers must be read: "1280x800" yields 2, while "1280" yields 1 and is refused.
      if (std::sscanf(next(i).c_str(), "%dx%d", &o.width, &o.height) != 2) {
        throw Error("--size takes WxH");
      }
    } else if (a == "--pixel") {
      // Three separate statements, because each call to next moves i and the values must be taken
      // in the order X, Y, colour.
      o.pixelX = std::stoi(next(i));
      o.pixelY = std::stoi(next(i));
      o.colour = static_cast<unsigned>(std::stoul(next(i), nullptr, 16));
    } else if (a == "--screenshot") {
      o.screenshot = true;
    } else {
      throw Error("unknown argument " + a);
    }
  }
  if (o.url.empty() || o.profile.empty()) throw Error("--url and --profile are needed");
  return o;
}

// Used by both modes, so they start from the same profile and extra flags; the other launch
// options keep their defaults.
bp::EngineLaunchOptions launchOptions(const Options& o) {
  bp::EngineLaunchOptions launch;
  launch.profileDirectory = o.profile;
  launch.extraArguments = o.engineFlags;
  return launch;
}

// ---- Screenshot mode ----

long long screenshot(const Options& o) {
  namespace fs = std::filesystem;
  fs::create_directories(o.profile);
  // The picture goes beside the profile, not in it: profile /tmp/run/p gives
  // /tmp/run/bare-screenshot.png. A picture from an earlier run is removed, so the existence check
  // at the end can only find a new one.
  const fs::path picture = fs::path(o.profile).parent_path() / "bare-screenshot.png";
  fs::remove(picture);
  auto args = bp::engineArguments(launchOptions(o),
                                  geteuid() == 0 ? bp::Privilege::root : bp::Privilege::user);
  // This mode opens no debugging pipe and sends no commands, so the flags that serve pipe mode are
  // dropped.
  std::erase_if(args, [](const std::string& a) {
    return a == "--remote-debugging-pipe" || a == "--no-startup-window";
  });
  args.push_back("--screenshot=" + picture.string());
  args.push_back("--window-size=" + std::to_string(o.width) + "," + std::to_string(o.height));
  args.push_back(o.url);

  // Watched before the engine starts, so the moment it finishes writing is not missed.
  const int watch = inotify_init1(IN_CLOEXEC);
  // IN_CLOSE_WRITE fires when a writer closes the file, not when it is created, so the time taken
  // is that of a finished picture.
  if (watch < 0 || inotify_add_watch(watch, picture.parent_path().c_str(), IN_CLOSE_WRITE) < 0) {
    throw Error("cannot watch the picture's folder");
  }
  // These pointers refer to the strings in args, which must not change or go away before the
  // spawn. posix_spawn needs the null at the end.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The engine's output is discarded, so this program's stdout carries only the result line.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw Error("cannot start the engine");

  std::optional<long long> written;
  alignas(inotify_event) char buffer[4096];
  while (!written) {
    const ssize_t n = ::read(watch, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // The watch covers the whole folder, so events for other files arrive too and are told apart
      // by name. The time is taken here, before waitpid, so the engine's shutdown is not counted.
      if (event->len > 0 && picture.filename() == event->name) written = wallClockNs();
      // Entries vary in length: a 16-byte header, then len bytes of padded name. With len 32 the
      // next entry starts 48 bytes on.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!written || !fs::exists(picture)) throw Error("the engine wrote no picture");
  return *written;
}

// ---- Pipe mode ----

// The smallest loop the pipe can hand its messages to: the main thread blocks until one comes.
class BlockingLoop final : public runtime::EventLoop {
 public:
  void post(runtime::Task task) override { postFromAnyThread(std::move(task)); }
  // Delayed tasks are dropped, so nothing that runs on this loop may depend on a timer.
  void postDelayed(runtime::Duration, runtime::Task) override {}
  runtime::TimePoint now() const override { return runtime::Clock::now(); }
  void postFromAnyThread(runtime::Task task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }
  void runReadyTasks() override {}
  // Blocks until a task is queued, then runs exactly one. The task is moved out and run with the
  // mutex released, so it can post further tasks without deadlock.
  void runOne() {
    runtime::Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !tasks_.empty(); });
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<runtime::Task> tasks_;
};

// Drives one page from creation to its first matching frame, each reply handler sending the next
// step. The options and the decoder are borrowed and must outlive the client.
class BareClient {
 public:
  BareClient(const Options& o, tjhandle decoder) : options_(o), decoder_(decoder) {}

  long long run() {
    BlockingLoop loop;
    runtime::LoopScope scope(loop);
    engine_ = bp::EngineProcess::launch(launchOptions(options_));
    engine_->start({[this](bp::EngineMessage m, runtime::TimePoint) { received(m.value); },
                    [this] { closed_ = true; },
                    {}});
    send("Target.createTarget",
         {{"url", "about:blank"},
          {"newWindow", true},
          {"width", options_.width},
          {"height", options_.height}},
         "", [this](const json& r) {
           send("Target.attachToTarget",
                {{"targetId", bp::stringField(r, "targetId").value_or("")}, {"flatten", true}}, "",
                [this](const json& a) { attached(bp::stringField(a, "sessionId").value_or("")); });
         });
    while (!shown_ && !closed_) loop.runOne();
    if (!shown_) throw Error("the engine went away before the page showed");
    const long long at = *shown_;
    // The engine object goes while the loop, a local of this function, still exists. The time is
    // already held in at, so this teardown does not affect it.
    engine_.reset();
    return at;
  }

 private:
  using Reply = std::function<void(const json&)>;

  // Ids count up from 1, and the handler is stored before the message leaves, so an answer always
  // finds it. An empty session addresses the browser itself. With a null reply nothing is stored,
  // and received ignores the answer, even an error.
  void send(const std::string& method, json params, const std::string& session, Reply reply) {
    json m = {{"id", ++lastId_}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) m["sessionId"] = session;
    if (reply) replies_[lastId_] = std::move(reply);
    engine_->send(m.dump());
  }

  void attached(const std::string& session) {
    session_ = session;
    // Both commands go out without waiting for an answer. The screencast comes first, so it is
    // already requested when the page begins to load.
    send("Page.startScreencast", bp::screencastParameters(), session_, nullptr);
    send("Page.navigate", {{"url", options_.url}}, session_, nullptr);
  }

  void received(const json& m) {
    if (!m.is_object()) return;
    // Answers carry the id of their command; events have none and fall through to the frame
    // handling below.
    if (auto id = bp::intField(m, "id")) {
      auto it = replies_.find(*id);
      if (it == replies_.end()) return;
      if (m.contains("error")) throw Error("the engine refused a command: " + m.dump());
      // Moved out and erased before the call, so each handler runs once and may itself add new
      // entries through send.
      auto reply = std::move(it->second);
      replies_.erase(it);
      reply(bp::objectField(m, "result"));
      return;
    }
    if (bp::stringField(m, "method").value_or("") != "Page.screencastFrame") return;
    const json& params = bp::objectField(m, "params");
    // This sessionId is the integer that came with the frame, not the attached session's string.
    // The engine expects frames to be acknowledged as it goes on sending them, so this happens
    // before the slower decoding.
    if (auto ack = bp::intField(params, "sessionId")) {
      send("Page.screencastFrameAck", {{"sessionId", *ack}}, session_, nullptr);
    }
    // Blank or half-loaded frames fail the colour test and the wait goes on. The clock is read
    // after decoding, so the time includes it.
    if (showsPage(bp::stringField(params, "data").value_or(""))) shown_ = wallClockNs();
  }

  bool showsPage(const std::string& data) const {
    auto bytes = bp::decodeBase64(data);
    if (!bytes) return false;
    int width = 0;
    int height = 0;
    int sub = 0;
    int space = 0;
    // The frame's own size decides whether the pixel exists, since it may differ from the window
    // size asked for.
    if (tjDecompressHeader3(decoder_, bytes->data(), bytes->size(), &width, &height, &sub,
                            &space) != 0 ||
        options_.pixelX >= width || options_.pixelY >= height) {
      return false;
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    // A pitch of 0 packs the rows with no padding, which the index below relies on: pixel (100,
    // 100) in a frame 1280 wide starts at byte (100 * 1280 + 100) * 3 = 384300.
    if (tjDecompress2(decoder_, bytes->data(), bytes->size(), rgb.data(), width, 0, height,
                      TJPF_RGB, TJFLAG_FASTDCT) != 0) {
      return false;
    }
    const unsigned char* p = &rgb[(static_cast<std::size_t>(options_.pixelY) * width +
                                   static_cast<std::size_t>(options_.pixelX)) *
                                  3];
    const int want[3] = {static_cast<int>((options_.colour >> 16) & 0xff),
                         static_cast<int>((options_.colour >> 8) & 0xff),
                         static_cast<int>(options_.colour & 0xff)};
    // Each channel must be within the tolerance on its own. The default 0x1e88e5 splits into 30,
    // 136 and 229, so with 12 a red from 18 to 42 passes.
    for (int c = 0; c < 3; ++c) {
      if (std::abs(p[c] - want[c]) > options_.tolerance) return false;
    }
    return true;
  }

  const Options& options_;
  tjhandle decoder_;
  std::unique_ptr<bp::EngineProcess> engine_;
  std::int64_t lastId_ = 0;
  std::map<std::int64_t, Reply> replies_;
  std::string session_;
  std::optional<long long> shown_;
  bool closed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse(argc, argv);
    long long at = 0;
    if (options.screenshot) {
      at = screenshot(options);
    } else {
      tjhandle decoder = tjInitDecompress();
      // The client is a temporary that is gone by the end of this statement, so the decoder it
      // borrows is destroyed after it.
      at = BareClient(options, decoder).run();
      tjDestroy(decoder);
    }
    std::printf("first-page-pixels-realtime-ns: %lld\n", at);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bare_engine_start: %s\n", e.what());
    return 1;
  }
}
