#pragma once

#include <windows.h>

#include <deque>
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

  // Dispatches the thread's messages until quit(); the code given to quit.
  int run();
  // Ends run() after the current message. UI thread.
  void quit(int code);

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
};

}  // namespace qv::desktop
