/*
 * Keeps a window's position, size and maximised state as one line of text in the preferences, and
 * fits such a placement to the screens there are. Reading back is strict: text that does not parse
 * in full counts as no placement. What is read may still lie on a screen that is gone, so it needs
 * the separate fitting step before it is used.
 */
#include "desktop/common/window_placement.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/preference_store.h"
#include "toolkit/runtime/log.h"

namespace qv::desktop {
namespace {

constexpr const char* kPreferenceKey = "window.placement";
constexpr int kMaxSize = 100000;
// With these limits the sums of a decoded position and size stay far inside an int: at most
// 1,100,000.
constexpr int kMaxCoordinate = 1000000;

// The whole word must be the number: "12px" stops early and is refused, as are an empty word and a
// value too large for an int.
std::optional<int> number(std::string_view word, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// The shared area, in 64 bits as the product of two sides can exceed an int. A window at x 1800,
// 400 wide, shares 1920 - 1800 = 120 columns with a screen from 0 to 1920. Both sides are tested
// first, since two negative ones would multiply to a positive area.
std::int64_t overlap(const WindowPlacement& p, const ScreenArea& s) {
  const std::int64_t w = std::min<std::int64_t>(p.x + p.width, s.x + s.width) - std::max(p.x, s.x);
  const std::int64_t h =
      std::min<std::int64_t>(p.y + p.height, s.y + s.height) - std::max(p.y, s.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::string encodePlacement(const WindowPlacement& p) {
  // The order, the single spaces and the two last words are what decodePlacement expects; change
  // both together, or places already saved are no longer read.
  return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.width) + " " +
         std::to_string(p.height) + (p.maximised ? " maximised" : " normal");
}

std::optional<WindowPlacement> decodePlacement(std::string_view text) {
  std::vector<std::string_view> words;
  for (;;) {
    const auto space = text.find(' ');
    // Without a further space substr takes the rest of the text. Two spaces in a row make an empty
    // word, so the text is refused.
    words.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  if (words.size() != 5) return std::nullopt;
  const auto x = number(words[0], -kMaxCoordinate, kMaxCoordinate);
  const auto y = number(words[1], -kMaxCoordinate, kMaxCoordinate);
  const auto w = number(words[2], 1, kMaxSize);
  const auto h = number(words[3], 1, kMaxSize);
  if (!x || !y || !w || !h || (words[4] != "maximised" && words[4] != "normal")) {
    return std::nullopt;
  }
  return WindowPlacement{*x, *y, *w, *h, words[4] == "maximised"};
}

std::optional<WindowPlacement> placeOnScreens(WindowPlacement p,
                                              std::span<const ScreenArea> screens,
                                              graphics::Size minimum) {
  const ScreenArea* best = nullptr;
  // Starting below zero lets a screen that shares nothing be chosen, so a window whose screen is
  // gone moves to the first usable one. On a tie the earlier screen stays.
  std::int64_t most = -1;
  for (const auto& screen : screens) {
    if (screen.width <= 0 || screen.height <= 0) continue;
    const auto shared = overlap(p, screen);
    if (shared > most) {
      most = shared;
      best = &screen;
    }
  }
  if (best == nullptr) return std::nullopt;
  const ScreenArea& s = *best;
  // A minimum larger than the screen gives way to it; std::clamp needs its lower bound to be no
  // greater than its upper one.
  const int minWidth = std::min(static_cast<int>(minimum.width), s.width);
  const int minHeight = std::min(static_cast<int>(minimum.height), s.height);
  p.width = std::clamp(p.width, minWidth, s.width);
  p.height = std::clamp(p.height, minHeight, s.height);
  // The size is fitted first because the furthest position depends on it: 400 wide on a screen
  // from 0 to 1920, x 1800 becomes 1520.
  p.x = std::clamp(p.x, s.x, s.x + s.width - p.width);
  p.y = std::clamp(p.y, s.y, s.y + s.height - p.height);
  return p;
}

std::optional<WindowPlacement> rememberedPlacement(const platform::PreferenceStore& store) {
  try {
    // A missing entry and one that does not decode both end as no placement; only an exception is
    // logged.
    if (auto text = store.getString(kPreferenceKey)) return decodePlacement(*text);
  } catch (const std::exception& e) {
    runtime::log("the window's last place is not readable: ", e.what());
  }
  return std::nullopt;
}

void rememberPlacement(platform::PreferenceStore& store, const WindowPlacement& placement) {
  auto written = store.setString(kPreferenceKey, encodePlacement(placement));
  // The result is looked at only when the write is already complete and did not fail. A write
  // still under way is not waited for, and its outcome is not logged here.
  if (written.isComplete() && !written.failed() && !written.peek()) {
    runtime::logLine("the window's place was not saved");
  }
  written.ignore();
}

}  // namespace qv::desktop
