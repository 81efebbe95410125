#pragma once

#include <windows.h>

#include <deque>
#include <exception>
#include <map>
#include <mutex>

#include "toolkit/runtime/event_loop.h"

namespace qv::desktop {

// The toolkit's loop on the thread's Win32 message loop. Tasks queue in one list, in the
// order posted from any thread, and a message to a message-only window runs them, each in a
// turn of its own; a message loop nested inside a task (a modal loop, a present) goes on
// with the list in order. Delayed tasks join the list when their timer fires, in the order
// of their times. Tasks still queued when the loop goes away are dropped. Make it on the UI
// thread; throws Error when the window system refuses the message window.
class Win32EventLoop final : public runtime::EventLoop {
 public:
  Win32EventLoop();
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

  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<runtime::Task> ready_;
  bool wakePosted_ = false;
  // Equal times keep the order they were posted in.
  std::multimap<runtime::TimePoint, runtime::Task> delayed_;
  std::exception_ptr failure_;
};

}  // namespace qv::desktop
