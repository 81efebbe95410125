#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace qv::desktop {
class QtWindowHost;
}

namespace qv::hooks {

using desktop::QtWindowHost;

// Saves what the window shows as numbered PNG files in a folder, and prints each file's path
// on standard output: once a while after start, then each time the process gets SIGUSR1 or a
// file named "take" appears in the folder (the file is removed). For looking at a window that
// runs on a virtual display. One per process.
class WindowScreenshots {
 public:
  WindowScreenshots(QtWindowHost& host, std::filesystem::path folder,
                    std::optional<std::chrono::milliseconds> firstAfter);
  ~WindowScreenshots();
  WindowScreenshots(const WindowScreenshots&) = delete;
  WindowScreenshots& operator=(const WindowScreenshots&) = delete;

  // Set up from QV_SCREENSHOT_DIR (the folder; none when unset) and QV_SCREENSHOT_AFTER
  // (seconds before the first picture, 3 when unset).
  static std::unique_ptr<WindowScreenshots> fromEnvironment(QtWindowHost& host);

  // Saves one now; returns the file, or an empty path (with a message) when nothing is shown
  // yet or the file cannot be written.
  std::filesystem::path take();

 private:
  QtWindowHost& host_;
  std::filesystem::path folder_;
  int count_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> trigger_;
  std::unique_ptr<QTimer> first_;
};

}  // namespace qv::hooks
