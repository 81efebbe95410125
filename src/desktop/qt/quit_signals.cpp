/*
 * A self-pipe carries a signal from its handler to the Qt event loop: the handler writes one byte,
 * and a notifier on the read end drains the pipe and makes the callback in ordinary code. The
 * write end sits in a global atomic, as a handler gets no context pointer, and that global also
 * marks that an object exists.
 */
#include "desktop/qt/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
std::atomic<int> gWriteFd{-1};
std::array<struct sigaction, kSignals.size()> gPrevious{};

// Only async-signal-safe calls here: the byte wakes the UI thread.
void onSignal(int) {
  const int saved = errno;
  const int fd = gWriteFd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] auto ignored = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
  if (gWriteFd.load() >= 0) throw StateError("Quit signals are already handled");
  if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw Error(std::string("Cannot make the quit-signal pipe: ") + std::strerror(errno));
  }
  notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char bytes[16];
    bool signalled = false;
    while (::read(fds_[0], bytes, sizeof bytes) > 0) signalled = true;
    if (signalled && onQuit_) onQuit_();
  });
  // Published once the notifier listens and before the handlers go in, so the first signal finds a
  // pipe that is being read.
  gWriteFd.store(fds_[1]);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
}

QuitSignals::~QuitSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  gWriteFd.store(-1);
  notifier_.reset();
  for (int fd : fds_) ::close(fd);
}

}  // namespace qv::desktop
