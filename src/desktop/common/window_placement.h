#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/graphics/geometry.h"

namespace qv::platform {
class PreferenceStore;
}

namespace qv::desktop {

// The window's size at a first start, and the least it may be made, in logical pixels.
inline constexpr graphics::Size kInitialWindowSize{1280, 800};
inline constexpr graphics::Size kMinimumWindowSize{360, 480};

// Where the window was: its normal (not maximised) area in the desktop's coordinates, and
// whether it was maximised.
struct WindowPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximised = false;
  bool operator==(const WindowPlacement&) const = default;
};

// A screen's work area, in the same coordinates.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// "X Y W H maximised|normal"; decoding is strict (sizes from 1 to 100000, coordinates within
// +-1000000) and absent for anything else.
std::string encodePlacement(const WindowPlacement& placement);
std::optional<WindowPlacement> decodePlacement(std::string_view text);

// The placement on a screen that exists: the one it overlaps most (the first when it overlaps
// none), shrunk to the screen's work area and moved into it, and never below `minimum`
// unless the screen is smaller. Absent when there is no screen.
std::optional<WindowPlacement> placeOnScreens(WindowPlacement placement,
                                              std::span<const ScreenArea> screens,
                                              graphics::Size minimum);

// The placement kept in the preference store; absent when none or not readable.
std::optional<WindowPlacement> rememberedPlacement(const platform::PreferenceStore& store);
// Keeps it for the next start; a failed write is logged.
void rememberPlacement(platform::PreferenceStore& store, const WindowPlacement& placement);

}  // namespace qv::desktop
