#pragma once

#include <chrono>

#include "toolkit/graphics/geometry.h"
#include "toolkit/graphics/text_style.h"
#include "toolkit/theme/theme_data.h"

namespace qv::theme {

// Material 3 filled button. The shape is a stadium: corner radius height / 2.
struct FilledButtonStyle {
  double height;
  double leadingIconPaddingStart;  // before the icon, when there is one
  double paddingEnd;
  double iconSize;
  double gap;  // between icon and label
  graphics::Color container, content;
  // State layers are `content` at these opacities, painted over the container.
  double hoverOpacity, focusOpacity, pressedOpacity;
  double minWidth;
  double paddingStart;        // before the label, when there is no icon
  graphics::TextStyle label;  // label large in `content`
  graphics::Color disabledContainer, disabledContent;
  // Drawn around the button while it has keyboard focus, `focusRingGap` outside it.
  graphics::Color focusRing;
  double focusRingWidth, focusRingGap;

  double cornerRadius() const { return height / 2; }
};

FilledButtonStyle filledButtonStyle(const ThemeData& theme);
// Material 3 text button, in the same terms: no container, the label in primary.
FilledButtonStyle textButtonStyle(const ThemeData& theme);

// Material 3 basic dialog.
struct DialogStyle {
  graphics::Color scrim;      // over everything below the dialog
  graphics::Color container;  // surface container high
  double cornerRadius;
  double padding;
  double minWidth, maxWidth;
  double margin;      // kept free around the dialog in a small window
  double titleGap;    // below the title
  double actionsGap;  // above the actions
  double actionsSpacing;
  graphics::TextStyle title;    // headline small in on-surface
  graphics::TextStyle message;  // body medium in on-surface-variant
  graphics::Color fieldContainer, fieldIndicator, fieldFocusedIndicator;
  double fieldHeight, fieldPadding;
};
DialogStyle dialogStyle(const ThemeData& theme);

// Material 3 snackbar, used for short notices at the bottom of the window.
struct NoticeStyle {
  graphics::Color container;  // inverse surface
  graphics::TextStyle text;   // body medium in inverse on-surface
  graphics::Color closeIcon;  // inverse on-surface
  double cornerRadius, minHeight, paddingStart, margin, maxWidth, iconSize, iconBox;
};
NoticeStyle noticeStyle(const ThemeData& theme);

enum class InteractionState { none, hovered, focused, pressed };
// The translucent layer over the container for that state (fully transparent for none).
graphics::Color stateLayerColor(const FilledButtonStyle& style, InteractionState state);

// One frame of a circular progress arc.
struct ProgressArc {
  double startAngle;  // radians, clockwise from 3 o'clock
  double sweepAngle;  // radians, clockwise, always > 0
};

// Material 3 indeterminate circular motion: each 1333 ms the arc's head sweeps out to 270
// degrees and its tail follows (both eased fast-out-slow-in), each cycle starting a quarter
// turn further on, while the whole turns once every 2222 ms. Periodic, so any time is valid
// (times before the start count backwards).
ProgressArc indeterminateCircularProgressAt(std::chrono::nanoseconds sinceStart);

inline constexpr std::chrono::milliseconds kProgressArcCycle{1333};
inline constexpr std::chrono::milliseconds kProgressRotationPeriod{2222};

}  // namespace qv::theme
