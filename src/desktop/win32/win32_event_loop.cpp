#include "desktop/win32/win32_event_loop.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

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

Win32EventLoop::Win32EventLoop(DelayTimers timers) : timers_(timers) {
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
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  highResolution_ = timer_ != nullptr;
  // Older systems refuse the flag; their plain timer still wakes run() on its own.
  if (timer_ == nullptr) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

Win32EventLoop::~Win32EventLoop() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  if (timer_ != nullptr) CloseHandle(timer_);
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
      if (timer_ != nullptr) CancelWaitableTimer(timer_);
      return;
    }
    first = delayed_.begin()->first;
  }
  const runtime::Duration left = first - now();
  if (timer_ != nullptr) {
    // Relative, in 100 ns units, and rounded up: a task never runs before its time.
    const auto ticks =
        std::chrono::ceil<std::chrono::duration<long long, std::ratio<1, 10'000'000>>>(left)
            .count();
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<long long>(ticks, 1);
    SetWaitableTimerEx(timer_, &due, 0, nullptr, nullptr, nullptr, 0);
  }
  if (timers_ == DelayTimers::waitableOnly && timer_ != nullptr) return;
  // The system raises tiny delays to its own minimum, and a timer that fires early finds
  // nothing due and is armed again.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  const auto ms = static_cast<UINT>(std::clamp<long long>(wait, USER_TIMER_MINIMUM, 0x7fffffff));
  SetTimer(window_, kDelayTimer, ms, nullptr);
}

int Win32EventLoop::run() {
  MSG message;
  const DWORD handles = timer_ != nullptr ? 1 : 0;
  for (;;) {
    // One message per turn, and a due timer before it: a busy queue never holds up a frame.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(handles, &timer_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_FAILED) {
      throw Error("the message loop failed (error " + std::to_string(GetLastError()) + ")");
    }
    if (handles == 1 && woke == WAIT_OBJECT_0) releaseDue();
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
      TranslateMessage(&message);
      DispatchMessageW(&message);
      if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    // A quit does not wake every wait for messages: its flag is looked at here.
    if (quit_) {
      PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
      return *std::exchange(quit_, std::nullopt);
    }
  }
}

void Win32EventLoop::fail(std::exception_ptr failure) {
  if (!failure_) failure_ = std::move(failure);
}

void Win32EventLoop::quit(int code) {
  quit_ = code;
  // Also for message loops that are not run()'s: a modal loop ends and passes it on.
  PostQuitMessage(code);
}

}  // namespace qv::desktop
