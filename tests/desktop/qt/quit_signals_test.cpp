/*
 * Raises SIGTERM, SIGINT and SIGHUP in the test process itself and checks that each reaches the
 * callback from Qt's loop, and that the earlier signal action is back once the object is gone.
 */
#include "desktop/qt/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "qt_app.h"
#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

bool spinUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return done();
}

TEST(QuitSignals, EachSignalBecomesACallOnTheLoopAndTheOldActionComesBack) {
  testing::qtApp();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before {};
    // With no new action given, this only reads the current one.
    sigaction(signal, nullptr, &before);
    int calls = 0;
    {
      QuitSignals quit([&] { ++calls; });
      // Only one may exist at a time; the failed second one must leave the first working, as the
      // raise below shows.
      EXPECT_THROW(QuitSignals([] {}), StateError);
      ::raise(signal);
      EXPECT_EQ(calls, 0) << "never inside the signal handler";
      ASSERT_TRUE(spinUntil([&] { return calls == 1; })) << signal;
    }
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before.sa_handler) << signal;
  }
}

}  // namespace
}  // namespace qv::desktop
