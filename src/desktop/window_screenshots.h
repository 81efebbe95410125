#pragma once

#include <filesystem>
#include <memory>

class QSocketNotifier;

namespace qv::desktop {

class QtWindowHost;

// Saves what the window shows as PNG files in a folder each time the process gets SIGUSR1,
// and prints each file's path on standard output. For looking at a window that runs on a
// virtual display. One per process.
class ScreenshotOnSignal {
 public:
  ScreenshotOnSignal(QtWindowHost& host, std::filesystem::path folder);
  ~ScreenshotOnSignal();
  ScreenshotOnSignal(const ScreenshotOnSignal&) = delete;
  ScreenshotOnSignal& operator=(const ScreenshotOnSignal&) = delete;

  // Set up from QV_SCREENSHOT_DIR when it names a folder; null otherwise.
  static std::unique_ptr<ScreenshotOnSignal> fromEnvironment(QtWindowHost& host);

  // Saves one now; returns the file, or an empty path (with a message) when nothing is shown
  // yet or the file cannot be written.
  std::filesystem::path take();

 private:
  QtWindowHost& host_;
  std::filesystem::path folder_;
  int count_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qv::desktop
