#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// Which downloads a page may start: each needs the user's click or key press in the page
// within UserActivation::kLifetime, one activation lets at most kMaxPerActivation through,
// and none may leave less than kSafeMargin free on the disk. The texts are what the user is
// told. One per page.
class DownloadGate {
 public:
  static constexpr int kMaxPerActivation = 3;
  static constexpr std::uint64_t kSafeMargin = std::uint64_t{256} << 20;

  static constexpr const char* kWithoutActivation =
      "Download blocked: the page started it without a click or key press";
  static constexpr const char* kTooMany = "Download blocked: too many downloads from one click";
  static constexpr const char* kDiskAlmostFull = "Download stopped: the disk is almost full";
  // Before the reason a download could not be saved.
  static constexpr const char* kStoppedBecause = "Download stopped: ";

  // Why a download the page starts at `now`, whose page the user last activated at
  // `activatedAt`, may not start; absent when it may (and then it counts).
  std::optional<std::string> refusal(std::optional<runtime::TimePoint> activatedAt,
                                     runtime::TimePoint now);

  // Whether a disk with `free` bytes free (absent: not known) keeps the margin once `still`
  // more bytes are written.
  static bool roomFor(std::optional<std::uint64_t> free, std::uint64_t still) {
    return !free || *free >= kSafeMargin + still;
  }

 private:
  // The activation the last downloads came from, and how many it let through.
  std::optional<runtime::TimePoint> activation_;
  int count_ = 0;
};

}  // namespace qv::browser_plugin
