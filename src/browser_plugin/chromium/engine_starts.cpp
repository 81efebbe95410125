/*
 * Counts quick failures in a row and turns the count and the time of the last one into a refusal,
 * which userAsked() or a long enough run clears.
 */
#include "browser_plugin/chromium/engine_starts.h"

#include <utility>

namespace qv::browser_plugin {

std::optional<std::string> EngineStarts::refusal(runtime::TimePoint now) const {
  if (quickFailures_ == 0 || !failedAt_) return std::nullopt;
  if (quickFailures_ >= kMaxQuickFailures) {
    return "The browser engine failed " + std::to_string(quickFailures_) +
           " times in a row: " + cause_;
  }
  const runtime::Duration pause = kFirstPause * (1 << (quickFailures_ - 1));
  // A `now` earlier than the failure does not hold the start back.
  if (now >= *failedAt_ && now - *failedAt_ < pause) {
    return "The browser engine failed and waits before it starts again: " + cause_;
  }
  return std::nullopt;
}

void EngineStarts::userAsked() {
  quickFailures_ = 0;
  failedAt_.reset();
}

void EngineStarts::failed(runtime::TimePoint now, std::string cause) {
  ++quickFailures_;
  failedAt_ = now;
  cause_ = std::move(cause);
  // Cleared so that an ended() with no new start in between is not counted as another quick
  // failure.
  startedAt_.reset();
}

void EngineStarts::ended(runtime::TimePoint now, std::string cause) {
  const bool quick = startedAt_ && now >= *startedAt_ && now - *startedAt_ <= kQuickLife;
  if (!quick) {
    quickFailures_ = 0;
    failedAt_.reset();
    startedAt_.reset();
    return;
  }
  failed(now, std::move(cause));
}

}  // namespace qv::browser_plugin
