#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace qv::desktop {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) into a call on the
// UI thread, so the program can end in order: the engine closed, its profile written out.
// One object at a time; the signals' previous actions come back when it goes.
class QuitSignals {
 public:
  explicit QuitSignals(std::function<void()> onQuit);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  std::function<void()> onQuit_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qv::desktop
