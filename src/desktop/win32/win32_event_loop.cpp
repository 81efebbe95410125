#include "desktop/win32/win32_event_loop.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

constexpr wchar_t kClassName[] = L"QuorvaneLoop";
constexpr UINT kWake = WM_APP + 1;
constexpr UINT_PTR kDelayTimer = 1;

void registerClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;  // replaced per window once it knows its loop
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  // A second loop in the process finds the class there already.
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw Error("the event loop's window class was refused (error " +
                std::to_string(GetLastError()) + ")");
  }
}

}  // namespace

Win32EventLoop::Win32EventLoop() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  registerClass(instance);
  window_ =
      CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (window_ == nullptr) {
    throw Error("the event loop's message window was refused (error " +
                std::to_string(GetLastError()) + ")");
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));
}

Win32EventLoop::~Win32EventLoop() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  // Tasks may own work whose teardown posts more; drop them until none is left.
  for (;;) {
    std::deque<runtime::Task> ready;
    std::multimap<runtime::TimePoint, runtime::Task> delayed;
    {
      std::lock_guard lock(mutex_);
      if (ready_.empty() && delayed_.empty()) break;
      ready.swap(ready_);
      delayed.swap(delayed_);
    }
  }
}

LRESULT CALLBACK Win32EventLoop::windowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* loop = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (loop != nullptr && (message == kWake || (message == WM_TIMER && wParam == kDelayTimer))) {
    try {
      if (message == kWake) {
        loop->runPosted();
      } else {
        loop->releaseDue();
      }
    } catch (...) {
      loop->fail(std::current_exception());
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Win32EventLoop::post(runtime::Task task) {
  postFromAnyThread(std::move(task));
}

void Win32EventLoop::postFromAnyThread(runtime::Task task) {
  std::lock_guard lock(mutex_);
  ready_.push_back(std::move(task));
  if (wakePosted_) return;
  // Posting is safe from any thread; one wake message stands for the whole list.
  wakePosted_ = PostMessageW(window_, kWake, 0, 0) != 0;
}

void Win32EventLoop::runPosted() {
  runtime::Task task;
  {
    std::lock_guard lock(mutex_);
    wakePosted_ = false;
    if (ready_.empty()) return;
    task = std::move(ready_.front());
    ready_.pop_front();
    // The next task's wake goes first, so a loop nested inside this task runs it too.
    if (!ready_.empty()) wakePosted_ = PostMessageW(window_, kWake, 0, 0) != 0;
  }
  task();
}

void Win32EventLoop::runReadyTasks() {
  for (;;) {
    runtime::Task task;
    {
      std::lock_guard lock(mutex_);
      if (ready_.empty()) return;
      task = std::move(ready_.front());
      ready_.pop_front();
    }
    task();
  }
}

void Win32EventLoop::postDelayed(runtime::Duration delay, runtime::Task task) {
  if (delay <= runtime::Duration::zero()) {
    post(std::move(task));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    delayed_.emplace(now() + delay, std::move(task));
  }
  armTimer();
}

void Win32EventLoop::releaseDue() {
  const runtime::TimePoint at = now();
  {
    std::lock_guard lock(mutex_);
    while (!delayed_.empty() && delayed_.begin()->first <= at) {
      ready_.push_back(std::move(delayed_.begin()->second));
      delayed_.erase(delayed_.begin());
    }
    if (!ready_.empty() && !wakePosted_) wakePosted_ = PostMessageW(window_, kWake, 0, 0) != 0;
  }
  armTimer();
}

void Win32EventLoop::armTimer() {
  runtime::TimePoint first;
  {
    std::lock_guard lock(mutex_);
    if (delayed_.empty()) {
      KillTimer(window_, kDelayTimer);
      return;
    }
    first = delayed_.begin()->first;
  }
  // Rounded up: a task never runs before its time. The system raises tiny delays to its
  // own minimum, and a timer that fires early finds nothing due and is armed again.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first - now()).count();
  const auto ms = static_cast<UINT>(std::clamp<long long>(wait, USER_TIMER_MINIMUM, 0x7fffffff));
  SetTimer(window_, kDelayTimer, ms, nullptr);
}

int Win32EventLoop::run() {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1)
      throw Error("the message loop failed (error " + std::to_string(GetLastError()) + ")");
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }
}

void Win32EventLoop::fail(std::exception_ptr failure) {
  if (!failure_) failure_ = std::move(failure);
}

void Win32EventLoop::quit(int code) {
  PostQuitMessage(code);
}

}  // namespace qv::desktop
