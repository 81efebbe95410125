#include "desktop/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <chrono>

namespace qv::desktop {

QtEventLoop::QtEventLoop() : context_(std::make_unique<QObject>()) {}

QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::post(runtime::Task task) {
  queue(std::move(task));
}

void QtEventLoop::queue(runtime::Task task) {
  // A queued call is a posted event: it keeps the order of posting and runs in a later turn.
  // QMetaObject::invokeMethod with a queued connection only posts an event to the context's
  // thread, which Qt allows from any thread.
  ++*waiting_;
  QMetaObject::invokeMethod(
      context_.get(),
      [waiting = waiting_, task = std::move(task)] {
        --*waiting;
        task();
      },
      Qt::QueuedConnection);
}

void QtEventLoop::runReadyTasks() {
  while (waiting_->load() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventLoop::postDelayed(runtime::Duration delay, runtime::Task task) {
  using std::chrono::milliseconds;
  // Round up so that a task never runs before its time on the toolkit's clock.
  auto ms = std::chrono::ceil<milliseconds>(delay);
  if (ms < milliseconds(0)) ms = milliseconds(0);
  QTimer::singleShot(ms, Qt::PreciseTimer, context_.get(), std::move(task));
}

void QtEventLoop::postFromAnyThread(runtime::Task task) {
  queue(std::move(task));
}

}  // namespace qv::desktop
