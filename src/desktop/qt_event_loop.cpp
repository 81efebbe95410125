#include "desktop/qt_event_loop.h"

#include <QMetaObject>
#include <QTimer>
#include <chrono>

namespace qv::desktop {

QtEventLoop::QtEventLoop() : context_(std::make_unique<QObject>()) {}

QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::post(runtime::Task task) {
  // A queued call is a posted event: it keeps the order of posting and runs in a later turn.
  QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

void QtEventLoop::postDelayed(runtime::Duration delay, runtime::Task task) {
  using std::chrono::milliseconds;
  // Round up so that a task never runs before its time on the toolkit's clock.
  auto ms = std::chrono::ceil<milliseconds>(delay);
  if (ms < milliseconds(0)) ms = milliseconds(0);
  QTimer::singleShot(ms, Qt::PreciseTimer, context_.get(), std::move(task));
}

void QtEventLoop::postFromAnyThread(runtime::Task task) {
  // QMetaObject::invokeMethod with a queued connection only posts an event to the context's
  // thread, which Qt allows from any thread.
  QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

}  // namespace qv::desktop
