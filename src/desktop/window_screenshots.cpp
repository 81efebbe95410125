/*
 * Turns SIGUSR1 into a saved PNG of the window, with the real work kept out of the signal handler.
 * The handler writes one byte to a socket pair; a QSocketNotifier on the other end wakes Qt's
 * event loop, which reads the byte and calls take(). The pair belongs to the process and stays
 * open once made, so a later object uses it again.
 */
#include "desktop/screenshot.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "desktop/painter.h"
#include "desktop/window_host.h"
#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

// The signal handler may only write to a descriptor; the loop reads the other end.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

ScreenshotOnSignal::ScreenshotOnSignal(QtWindowHost& host, std::filesystem::path folder)
    : host_(host), folder_(std::move(folder)) {
  if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
    throw Error("could not set up the screenshot signal");
  }
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    char buffer[16];
    // Takes up to 16 waiting bytes at once, so three signals that arrive before the loop wakes
    // give one picture, not three.
    [[maybe_unused]] auto got = ::read(signalPipe[0], buffer, sizeof buffer);
    take();
  });
  // Installed last, so the handler cannot run before the pair it writes to exists.
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGUSR1, &action, nullptr);
}

ScreenshotOnSignal::~ScreenshotOnSignal() {
  struct sigaction action {};
  // Ignored, not put back to the default, because the default action of SIGUSR1 ends the process.
  action.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR1, &action, nullptr);
}

std::unique_ptr<ScreenshotOnSignal> ScreenshotOnSignal::fromEnvironment(QtWindowHost& host) {
  const char* dir = std::getenv("QV_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return nullptr;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::make_unique<ScreenshotOnSignal>(host, dir);
}

std::filesystem::path ScreenshotOnSignal::take() {
  const QImage image = host_.grab();
  if (image.isNull()) {
    std::fprintf(stderr, "quorvane: no screenshot: the window has shown nothing yet\n");
    return {};
  }
  char name[32];
  // Counts up before saving, so a failed save leaves a gap: window-001.png, then window-003.png
  // when the second fails.
  std::snprintf(name, sizeof name, "window-%03d.png", ++count_);
  const std::filesystem::path file = folder_ / name;
  try {
    savePng(image, file);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvane: no screenshot: %s\n", e.what());
    return {};
  }
  std::printf("screenshot: %s\n", file.c_str());
  std::fflush(stdout);
  return file;
}

}  // namespace qv::desktop
