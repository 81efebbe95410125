#pragma once

#include <windows.h>

#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>

#include "toolkit/runtime/event_loop.h"

namespace qv::desktop {

// The toolkit's loop on the thread's Win32 message loop. Tasks queue in one list, in the
// order posted from any thread, and a message to a message-only window runs them, each in a
// turn of its own; a message loop nested inside a task (a modal loop, a present) goes on
// with the list in order. Delayed tasks join the list when their timer fires, in the order
// of their times. Tasks still queued when the loop goes away are dropped. Make it on the UI
// thread; throws Error when the window system refuses the message window.
//
// A window timer ticks with the system's clock (15.6 ms unless some program raised it), which
// stretches a 16.7 ms frame interval to 31 ms. run() therefore also waits on a waitable timer,
// of high resolution where the system has one, that wakes it when the first delayed task is
// due. The window timer stays armed beside it for message loops that are not run()'s: a modal
// move, size or menu loop.
enum class DelayTimers {
  windowAndWaitable,
  waitableOnly,  // run() alone releases delayed tasks; for seeing that it does
};

class Win32EventLoop final : public runtime::EventLoop {
 public:
  explicit Win32EventLoop(DelayTimers timers = DelayTimers::windowAndWaitable);
  ~Win32EventLoop() override;
  Win32EventLoop(const Win32EventLoop&) = delete;
  Win32EventLoop& operator=(const Win32EventLoop&) = delete;

  void post(runtime::Task task) override;
  void postDelayed(runtime::Duration delay, runtime::Task task) override;
  runtime::TimePoint now() const override { return runtime::Clock::now(); }
  void postFromAnyThread(runtime::Task task) override;
  void runReadyTasks() override;

  // Dispatches the thread's messages until quit(); the code given to quit. A failure that
  // escaped a task or a window's message ends it by being thrown from here.
  int run();
  // Whether run() waits on a high-resolution timer (Windows 10 1803 and later).
  bool highResolutionTimer() const { return highResolution_; }
  // Ends run() after the current message. UI thread.
  void quit(int code);
  // Window procedures call this with what they caught: an exception must not cross the
  // window system's frames. The first failure is kept until run() throws it. UI thread.
  void fail(std::exception_ptr failure);

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void runPosted();
  void releaseDue();
  void armTimer();

  const DelayTimers timers_;
  HWND window_ = nullptr;
  HANDLE timer_ = nullptr;  // the waitable timer; null when the system gave none
  bool highResolution_ = false;
  std::mutex mutex_;
  std::deque<runtime::Task> ready_;
  bool wakePosted_ = false;
  // Equal times keep the order they were posted in.
  std::multimap<runtime::TimePoint, runtime::Task> delayed_;
  std::exception_ptr failure_;
  std::optional<int> quit_;
};

}  // namespace qv::desktop
