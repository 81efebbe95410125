/*
 * Derives component styles from a theme and computes the animated arc of a circular progress
 * indicator. Each style function copies the text styles it needs and recolours the copies, so the
 * theme is left alone and a style does not follow later theme changes. The functions keep no
 * state: the arc depends only on the elapsed time, so any moment can be computed directly.
 */
#include "toolkit/theme/components.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/theme/color_math.h"
#include "toolkit/theme/easing.h"

namespace qv::theme {
namespace {

constexpr double kPi = std::numbers::pi;

// Opacity is clamped to 0..1 and rounded to a byte: 0.12 gives 30.6 and so 31, 0.38 gives 96.9 and
// so 97.
graphics::Color withOpacity(graphics::Color color, double opacity) {
  return color.withAlpha(static_cast<std::uint8_t>(roundHalfUp(clampDouble(0, 1, opacity) * 255)));
}

// Position within a period, 0 <= result < 1, also for negative times.
double phase(std::chrono::nanoseconds t, std::chrono::nanoseconds period) {
  // The remainder takes the sign of t: for a period of 1000 ms, -300 ms stays -300 and the added
  // period makes it 700.
  auto within = t % period;
  if (within < std::chrono::nanoseconds::zero()) within += period;
  return static_cast<double>(within.count()) / static_cast<double>(period.count());
}

}  // namespace

FilledButtonStyle filledButtonStyle(const ThemeData& theme) {
  const ColorScheme& c = theme.colors;
  graphics::TextStyle label = theme.text.labelLarge;
  label.color = c.onPrimary;
  return FilledButtonStyle{
      .height = 40,
      .leadingIconPaddingStart = 16,
      .paddingEnd = 24,
      .iconSize = 18,
      .gap = 8,
      .container = c.primary,
      .content = c.onPrimary,
      .hoverOpacity = 0.08,
      .focusOpacity = 0.10,
      .pressedOpacity = 0.10,
      .minWidth = 64,
      .paddingStart = 24,
      .label = label,
      .disabledContainer = withOpacity(c.onSurface, 0.12),
      .disabledContent = withOpacity(c.onSurface, 0.38),
      .focusRing = c.secondary,
      .focusRingWidth = 3,
      .focusRingGap = 2,
  };
}

// Starts from the filled style, so height, icon size, gap, state opacities, disabled content and
// focus ring carry over, and a change to those there shows up here too.
FilledButtonStyle textButtonStyle(const ThemeData& theme) {
  FilledButtonStyle style = filledButtonStyle(theme);
  style.container = withOpacity(theme.colors.primary, 0);
  style.content = theme.colors.primary;
  // The label has its own colour, already set to onPrimary by the filled style, so changing
  // content alone would not recolour the text.
  style.label.color = theme.colors.primary;
  style.leadingIconPaddingStart = 12;
  style.paddingStart = 12;
  style.paddingEnd = 12;
  style.minWidth = 48;
  style.disabledContainer = withOpacity(theme.colors.onSurface, 0);
  return style;
}

// The scrim is the only colour here given an opacity; 0.32 becomes alpha 82.
DialogStyle dialogStyle(const ThemeData& theme) {
  const ColorScheme& c = theme.colors;
  graphics::TextStyle title = theme.text.headlineSmall;
  title.color = c.onSurface;
  graphics::TextStyle message = theme.text.bodyMedium;
  message.color = c.onSurfaceVariant;
  return DialogStyle{
      .scrim = withOpacity(c.scrim, 0.32),
      .container = c.surfaceContainerHigh,
      .cornerRadius = 28,
      .padding = 24,
      .minWidth = 280,
      .maxWidth = 560,
      .margin = 24,
      .titleGap = 16,
      .actionsGap = 24,
      .actionsSpacing = 8,
      .title = title,
      .message = message,
      .fieldContainer = c.surfaceContainerHighest,
      .fieldIndicator = c.onSurfaceVariant,
      .fieldFocusedIndicator = c.primary,
      .fieldHeight = 56,
      .fieldPadding = 16,
  };
}

// Text and close icon share the inverse colour that goes with the inverse container.
NoticeStyle noticeStyle(const ThemeData& theme) {
  const ColorScheme& c = theme.colors;
  graphics::TextStyle text = theme.text.bodyMedium;
  text.color = c.inverseOnSurface;
  return NoticeStyle{
      .container = c.inverseSurface,
      .text = text,
      .closeIcon = c.inverseOnSurface,
      .cornerRadius = 4,
      .minHeight = 48,
      .paddingStart = 16,
      .margin = 16,
      .maxWidth = 600,
      .iconSize = 24,
      .iconBox = 48,
  };
}

graphics::Color stateLayerColor(const FilledButtonStyle& style, InteractionState state) {
  switch (state) {
    case InteractionState::hovered:
      return withOpacity(style.content, style.hoverOpacity);
    case InteractionState::focused:
      return withOpacity(style.content, style.focusOpacity);
    case InteractionState::pressed:
      return withOpacity(style.content, style.pressedOpacity);
    case InteractionState::none:
      break;
  }
  // Reached for none: the same colour at alpha 0, so only the alpha differs between states.
  return withOpacity(style.content, 0);
}

// In the first half of a cycle the head runs ahead and the arc grows to 270 degrees; in the second
// the tail catches up and it shrinks. At the end the tail has moved 270 degrees and the cycle
// advance 90, a full turn together, so the next cycle starts without a jump. The steady rotation
// has its own period and is added on top.
ProgressArc indeterminateCircularProgressAt(std::chrono::nanoseconds sinceStart) {
  constexpr double kMaxSweep = 1.5 * kPi;      // 270 degrees
  constexpr double kCycleAdvance = 0.5 * kPi;  // where the next cycle starts
  constexpr double kMinSweep = 0.001;          // never vanish entirely
  const double cycle = phase(sinceStart, kProgressArcCycle);
  const double rotation = phase(sinceStart, kProgressRotationPeriod);
  // Each half of the cycle is stretched to 0..1 before easing: cycle 0.25 eases at 0.5.
  const double head = cycle < 0.5 ? kFastOutSlowIn.transform(cycle / 0.5) : 1.0;
  const double tail = cycle < 0.5 ? 0.0 : kFastOutSlowIn.transform((cycle - 0.5) / 0.5);
  // Begins at -90 degrees. The angle is not reduced to a single turn, so it can exceed 2 * kPi.
  const double start = -0.5 * kPi + tail * kMaxSweep + rotation * 2 * kPi + cycle * kCycleAdvance;
  // Head and tail coincide at the start of a cycle, where the minimum sweep applies.
  return ProgressArc{start, std::max((head - tail) * kMaxSweep, kMinSweep)};
}

}  // namespace qv::theme
