#pragma once

#include <thread>

namespace qv::runtime {

// For objects that one thread owns (the UI thread, in practice): in debug builds check()
// ends the process with a message naming the call when another thread makes it, so a misuse
// shows at once in tests instead of as a rare race. Release builds check nothing.
class SequenceChecker {
 public:
  // Owned by the thread that constructs it.
  SequenceChecker() = default;

  void check(const char* what) const {
#ifndef NDEBUG
    if (std::this_thread::get_id() != owner_) offThread(what);
#else
    (void)what;
#endif
  }

 private:
  [[noreturn]] static void offThread(const char* what);

  std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace qv::runtime
