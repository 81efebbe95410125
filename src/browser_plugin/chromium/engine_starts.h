#pragma once

#include <optional>
#include <string>

#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// Whether the engine may be started now. A start that fails, or an engine that ends within
// kQuickLife of its start, is a quick failure: after each one the next start waits (1 s, then
// 2 s), and after kMaxQuickFailures in a row none is made until the user asks (Retry), which
// starts at once. An engine that ran longer than kQuickLife clears the count.
class EngineStarts {
 public:
  static constexpr int kMaxQuickFailures = 3;
  static constexpr runtime::Duration kQuickLife = std::chrono::seconds(10);
  static constexpr runtime::Duration kFirstPause = std::chrono::seconds(1);

  // Absent when a start may be made now; else why not, for the user.
  std::optional<std::string> refusal(runtime::TimePoint now) const;
  // The user asked for the page: the next start is made at once.
  void userAsked();
  void started(runtime::TimePoint now) { startedAt_ = now; }
  // The start failed, or the engine ended; `cause` says how.
  void failed(runtime::TimePoint now, std::string cause);
  void ended(runtime::TimePoint now, std::string cause);

 private:
  int quickFailures_ = 0;
  std::optional<runtime::TimePoint> startedAt_;
  std::optional<runtime::TimePoint> failedAt_;
  std::string cause_;
};

}  // namespace qv::browser_plugin
