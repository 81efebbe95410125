/*
 * Turns three triggers (a timer after start, SIGUSR1, a polled file) into calls of take() on the
 * Qt event loop. The signal handler only writes a byte to a socket pair, and a notifier on the
 * other end does the real work outside signal context. fromEnvironment() decides whether the
 * object exists at all, the constructor arms the triggers, and take() grabs, numbers and saves.
 * The socket pair and the signal action belong to the process, not to the object.
 */
#include "hooks/linux/window_screenshots.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "desktop/qt/painter.h"
#include "desktop/qt/window_host.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/log.h"

namespace qv::hooks {
namespace {

// The signal handler may only write to a descriptor; the loop reads the other end.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

constexpr int kTriggerPollMs = 250;
constexpr int kRetryMs = 500;

}  // namespace

WindowScreenshots::WindowScreenshots(QtWindowHost& host, std::filesystem::path folder,
                                     std::optional<std::chrono::milliseconds> firstAfter)
    : host_(host), folder_(std::move(folder)) {
  if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
    throw Error("could not set up the screenshot signal");
  }
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    char buffer[16];
    // Up to 16 signals that came before the loop got here are drained together and give one
    // picture.
    [[maybe_unused]] auto got = ::read(signalPipe[0], buffer, sizeof buffer);
    take();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGUSR1, &action, nullptr);

  trigger_ = std::make_unique<QTimer>();
  QObject::connect(trigger_.get(), &QTimer::timeout, trigger_.get(), [this] {
    std::error_code ec;
    // True only when the file was there and is now gone, so one file gives one picture; a missing
    // file is no error.
    if (std::filesystem::remove(folder_ / "take", ec)) take();
  });
  trigger_->start(kTriggerPollMs);

  if (firstAfter) {
    first_ = std::make_unique<QTimer>();
    first_->setSingleShot(true);
    QObject::connect(first_.get(), &QTimer::timeout, first_.get(), [this] {
      // A window still starting up gets another moment.
      if (host_.grab().isNull()) {
        first_->start(kRetryMs);
      } else {
        take();
      }
    });
    first_->start(static_cast<int>(firstAfter->count()));
  }
}

WindowScreenshots::~WindowScreenshots() {
  // The default action of SIGUSR1 ends the process, so a late signal is ignored instead.
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR1, &action, nullptr);
}

std::unique_ptr<WindowScreenshots> WindowScreenshots::fromEnvironment(QtWindowHost& host) {
  const char* dir = std::getenv("QV_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return nullptr;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  double seconds = 3;
  if (const char* after = std::getenv("QV_SCREENSHOT_AFTER"); after != nullptr && *after) {
    char* end = nullptr;
    const double parsed = std::strtod(after, &end);
    // The whole string must parse: "10" gives 10000 ms, while "10s" keeps the 3 seconds. The upper
    // bound keeps the milliseconds within the timer's int.
    if (end != after && *end == '\0' && parsed >= 0 && parsed < 86400) seconds = parsed;
  }
  return std::make_unique<WindowScreenshots>(
      host, dir, std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
}

std::filesystem::path WindowScreenshots::take() {
  const QImage image = host_.grab();
  if (image.isNull()) {
    runtime::logLine("no screenshot: the window has shown nothing yet");
    return {};
  }
  char name[32];
  // A number is used up even when the save then fails.
  std::snprintf(name, sizeof name, "window-%03d.png", ++count_);
  const std::filesystem::path file = folder_ / name;
  try {
    desktop::savePng(image, file);
  } catch (const std::exception& e) {
    runtime::log("no screenshot: ", e.what());
    return {};
  }
  std::printf("screenshot: %s\n", file.c_str());
  // Into a pipe stdout is block-buffered; the flush lets a waiting script see the path at once.
  std::fflush(stdout);
  return file;
}

}  // namespace qv::hooks
