/*
 * Checks the translator that turns a desktop window's mouse, touch and wheel input into the
 * toolkit's pointer events. It keeps state between inputs: the buttons held, the contacts that are
 * down, and the pan in progress. So a table row lists a sequence of inputs, feeds them to a fresh
 * translator and compares only what the last one produced, along with whether it asked to go back.
 * Two separate tests cover what a row can't express: the running total of a pan, and when the
 * translator waits for scrolling to go idle.
 */
#include "desktop/common/pointer_translator.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qv::desktop {
namespace {

using ui::PointerDeviceKind;
using ui::PointerEventType;
using T = PointerEventType;
using D = PointerDeviceKind;

// The parts of a pointer event a row looks at.
struct Expect {
  T type;
  std::int64_t pointer;
  D kind;
  // From here on the fields have defaults, so a row names them only as far as it needs. A field
  // left out is still compared, as zero: a cancel must carry no buttons, size or pressure.
  int buttons = 0;
  graphics::Offset position{};
  graphics::Offset delta{};  // scrollDelta for signals, panDelta for pan updates
  double size = 0;
  double pressure = 0;
};

struct Case {
  std::string name;
  std::vector<PointerInput> inputs;  // all but the last only set up state
  std::vector<Expect> expected;      // the events of the last input
  bool back = false;
};

// GoogleTest prints a failing row's parameter through this operator; without it the struct would
// appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

// The buttons are those held after the event, not the one that changed: pressing right while left
// is down passes L | R. Pressure follows from them, 1 with a button held and 0 without, which is
// what the expected downs and moves carry through.
PointerInput mouse(InputKind kind, int buttons, double x = 10, double y = 20, D device = D::mouse) {
  PointerInput in = PointerInput::of(kind);
  in.buttons = buttons;
  in.position = {x, y};
  in.pressure = buttons != 0 ? 1 : 0;
  in.device = device;
  return in;
}
PointerInput press(int buttons, double x = 10, double y = 20) {
  return mouse(InputKind::mousePress, buttons, x, y);
}
// A move states the held buttons too, and that is how a missed release shows: moveTo(0, 3, 4)
// after press(L) must give an up and then a hover, both at the new place.
PointerInput moveTo(int buttons, double x, double y) {
  return mouse(InputKind::mouseMove, buttons, x, y);
}
// Takes what is still held: release(R) means left went up while right stays down, which is only a
// move. release(0) is the last button going up.
PointerInput release(int buttons, double x = 10, double y = 20) {
  return mouse(InputKind::mouseRelease, buttons, x, y);
}
// The position is fixed, so the wheel rows expect {100, 50} throughout. With no phase given, the
// event stands for a device that reports no start or end of a scroll.
PointerInput wheel(WheelSource source, graphics::Offset angle, graphics::Offset pixel = {},
                   ScrollPhase phase = ScrollPhase::none) {
  PointerInput in = PointerInput::of(InputKind::wheel);
  in.position = {100, 50};
  in.wheelSource = source;
  in.angleDelta = angle;
  in.pixelDelta = pixel;
  in.phase = phase;
  return in;
}
PointerInput touches(std::vector<TouchPoint> points) {
  PointerInput in = PointerInput::of(InputKind::touch);
  // One input carries several contacts, and may produce one event for each of them, or none for a
  // contact that stays still.
  in.touches = std::move(points);
  return in;
}
// The id is the system's own, which may come back after a release. The defaults of 8 and 0.5 are
// what rows expect when they don't set size and pressure themselves.
TouchPoint contact(int id, TouchState state, double x, double y, double size = 8,
                   double pressure = 0.5) {
  return {id, state, {x, y}, size, pressure};
}
PointerInput lost() {
  return PointerInput::of(InputKind::pointerLost);
}

constexpr int L = ui::kPrimaryButton, R = ui::kSecondaryButton, M = ui::kTertiaryButton,
              B = ui::kBackButton, F = ui::kForwardButton;
// Touch pointers count up from t1 in the order the contacts went down, and a number is not used
// again: system id 0 pressed, released and pressed again gives t1 and then t1 + 1.
constexpr std::int64_t kMouse = kMousePointer, kPad = kTrackpadPointer, t1 = kFirstTouchPointer;
using S = TouchState;
using W = WheelSource;
using P = ScrollPhase;

// Signs and scales are the easy part to break. A mouse wheel maps angle to pixels with a minus on
// both axes: -30 gives 30 * 100 / 120 = 25 down. On a touchpad the pixel delta wins over the
// angle, and only x changes sign, so {-8, 3} arrives as {8, 3}; with an angle alone, y = 12 gives
// 12 * 100 / 120 = 10, without the minus. A lost grab ends what is open at its last known
// position, such as {30, 40} after a drag, and sends nothing when nothing is open.
const Case kCases[] = {
    // Buttons and hover.
    {"hover_without_buttons", {moveTo(0, 5, 6)}, {{T::hover, kMouse, D::mouse, 0, {5, 6}}}},
    {"left_press_is_down", {press(L)}, {{T::down, kMouse, D::mouse, L, {10, 20}, {}, 0, 1}}},
    {"right_press_is_down", {press(R)}, {{T::down, kMouse, D::mouse, R, {10, 20}, {}, 0, 1}}},
    {"middle_press_is_down", {press(M)}, {{T::down, kMouse, D::mouse, M, {10, 20}, {}, 0, 1}}},
    {"forward_press_is_down", {press(F)}, {{T::down, kMouse, D::mouse, F, {10, 20}, {}, 0, 1}}},
    {"back_press_is_down_and_a_back_request",
     {press(B)},
     {{T::down, kMouse, D::mouse, B, {10, 20}, {}, 0, 1}},
     true},
    {"drag_is_move",
     {press(L), moveTo(L, 30, 40)},
     {{T::move, kMouse, D::mouse, L, {30, 40}, {}, 0, 1}}},
    {"second_button_is_move_with_both",
     {press(L), press(L | R)},
     {{T::move, kMouse, D::mouse, L | R, {10, 20}, {}, 0, 1}}},
    {"back_while_left_held_still_requests_back",
     {press(L), press(L | B)},
     {{T::move, kMouse, D::mouse, L | B, {10, 20}, {}, 0, 1}},
     true},
    {"release_of_one_of_two_is_move",
     {press(L), press(L | R), release(R)},
     {{T::move, kMouse, D::mouse, R, {10, 20}, {}, 0, 1}}},
    {"last_release_is_up",
     {press(L), release(0, 12, 22)},
     {{T::up, kMouse, D::mouse, 0, {12, 22}}}},
    {"release_without_press_is_ignored", {release(0)}, {}},
    {"hover_after_release",
     {press(L), release(0), moveTo(0, 1, 2)},
     {{T::hover, kMouse, D::mouse, 0, {1, 2}}}},
    {"unseen_release_ends_press_before_hover",
     {press(L), moveTo(0, 3, 4)},
     {{T::up, kMouse, D::mouse, 0, {3, 4}}, {T::hover, kMouse, D::mouse, 0, {3, 4}}}},
    {"drag_in_from_outside_is_hover", {moveTo(L, 7, 8)}, {{T::hover, kMouse, D::mouse, 0, {7, 8}}}},
    {"stylus_keeps_its_kind",
     {mouse(InputKind::mousePress, L, 1, 1, D::stylus)},
     {{T::down, kMouse, D::stylus, L, {1, 1}, {}, 0, 1}}},
    // Cancel.
    {"lost_grab_cancels_pressed_mouse",
     {press(L), moveTo(L, 30, 40), lost()},
     {{T::cancel, kMouse, D::mouse, 0, {30, 40}}}},
    {"lost_grab_without_press_sends_nothing", {moveTo(0, 1, 1), lost()}, {}},
    {"lost_grab_after_cancel_sends_nothing", {press(L), lost(), lost()}, {}},
    {"move_after_cancel_is_hover",
     {press(L), lost(), moveTo(0, 2, 2)},
     {{T::hover, kMouse, D::mouse, 0, {2, 2}}}},
    {"lost_grab_cancels_every_touch",
     {touches({contact(7, S::pressed, 1, 1), contact(9, S::pressed, 5, 5)}),
      touches({contact(7, S::moved, 2, 2), contact(9, S::stationary, 5, 5)}), lost()},
     {{T::cancel, t1, D::touch, 0, {2, 2}}, {T::cancel, t1 + 1, D::touch, 0, {5, 5}}}},
    {"touch_cancel_cancels_touches_only",
     {press(L), touches({contact(7, S::pressed, 1, 1)}), PointerInput::of(InputKind::touchCancel)},
     {{T::cancel, t1, D::touch, 0, {1, 1}}}},
    // Touch.
    {"touch_down_with_size_and_pressure",
     {touches({contact(0, S::pressed, 4, 5, 12, 0.7)})},
     {{T::down, t1, D::touch, L, {4, 5}, {}, 12, 0.7}}},
    {"touch_ids_stay_per_contact",
     {touches({contact(0, S::pressed, 1, 1)}),
      touches({contact(0, S::moved, 2, 2), contact(1, S::pressed, 9, 9)}),
      touches({contact(0, S::moved, 3, 3, 9, 0.4), contact(1, S::moved, 8, 8, 9, 0.4)})},
     {{T::move, t1, D::touch, L, {3, 3}, {}, 9, 0.4},
      {T::move, t1 + 1, D::touch, L, {8, 8}, {}, 9, 0.4}}},
    {"stationary_points_send_nothing",
     {touches({contact(0, S::pressed, 1, 1), contact(1, S::pressed, 2, 2)}),
      touches({contact(0, S::stationary, 1, 1), contact(1, S::moved, 3, 3)})},
     {{T::move, t1 + 1, D::touch, L, {3, 3}, {}, 8, 0.5}}},
    {"touch_up_frees_the_contact",
     {touches({contact(0, S::pressed, 1, 1)}), touches({contact(0, S::released, 1, 1, 8, 0)})},
     {{T::up, t1, D::touch, 0, {1, 1}, {}, 8, 0}}},
    {"reused_system_id_is_a_new_pointer",
     {touches({contact(0, S::pressed, 1, 1)}), touches({contact(0, S::released, 1, 1)}),
      touches({contact(0, S::pressed, 6, 6)})},
     {{T::down, t1 + 1, D::touch, L, {6, 6}, {}, 8, 0.5}}},
    {"move_of_unknown_contact_is_ignored", {touches({contact(3, S::moved, 1, 1)})}, {}},
    // Mouse wheel: a notch of 120 is 100 logical pixels, positive y scrolls down.
    {"wheel_towards_user_scrolls_down",
     {wheel(W::mouse, {0, -120})},
     {{T::signal, kMouse, D::mouse, 0, {100, 50}, {0, 100}}}},
    {"wheel_away_from_user_scrolls_up",
     {wheel(W::mouse, {0, 120})},
     {{T::signal, kMouse, D::mouse, 0, {100, 50}, {0, -100}}}},
    {"wheel_tilt_right_scrolls_right",
     {wheel(W::mouse, {-120, 0})},
     {{T::signal, kMouse, D::mouse, 0, {100, 50}, {100, 0}}}},
    {"high_resolution_wheel_fraction",
     {wheel(W::mouse, {0, -30})},
     {{T::signal, kMouse, D::mouse, 0, {100, 50}, {0, 25}}}},
    {"empty_wheel_event_sends_nothing", {wheel(W::mouse, {0, 0})}, {}},
    // Touchpad with phases: start, updates with Qt's pixel delta, end.
    {"touchpad_begin_starts_pan",
     {wheel(W::touchpad, {}, {}, P::begin)},
     {{T::panZoomStart, kPad, D::trackpad, 0, {100, 50}}}},
    {"touchpad_update_carries_pixel_delta",
     {wheel(W::touchpad, {}, {}, P::begin), wheel(W::touchpad, {0, 24}, {-8, 3}, P::update)},
     {{T::panZoomUpdate, kPad, D::trackpad, 0, {100, 50}, {8, 3}}}},
    // Fingers moving left show what is to the right: the browser view negates the horizontal
    // pan (and only it), so it must arrive with the wheel's sign.
    {"horizontal_swipe_left_pans_with_the_wheels_sign",
     {wheel(W::touchpad, {}, {}, P::begin), wheel(W::touchpad, {}, {-12, 0}, P::update)},
     {{T::panZoomUpdate, kPad, D::trackpad, 0, {100, 50}, {12, 0}}}},
    {"touchpad_end_ends_pan",
     {wheel(W::touchpad, {}, {}, P::begin), wheel(W::touchpad, {}, {2, -5}, P::update),
      wheel(W::touchpad, {}, {}, P::end)},
     {{T::panZoomEnd, kPad, D::trackpad, 0, {100, 50}}}},
    {"touchpad_update_without_begin_starts_one",
     {wheel(W::touchpad, {}, {4, 4}, P::update)},
     {{T::panZoomStart, kPad, D::trackpad, 0, {100, 50}},
      {T::panZoomUpdate, kPad, D::trackpad, 0, {100, 50}, {-4, 4}}}},
    {"momentum_continues_pan",
     {wheel(W::touchpad, {}, {}, P::begin), wheel(W::touchpad, {}, {0, 6}, P::momentum)},
     {{T::panZoomUpdate, kPad, D::trackpad, 0, {100, 50}, {0, 6}}}},
    {"end_without_pan_sends_nothing", {wheel(W::touchpad, {}, {}, P::end)}, {}},
    {"pixel_delta_alone_means_touchpad",
     {wheel(W::mouse, {0, 12}, {0, 7})},
     {{T::panZoomStart, kPad, D::trackpad, 0, {100, 50}},
      {T::panZoomUpdate, kPad, D::trackpad, 0, {100, 50}, {0, 7}}}},
    {"touchpad_angle_only_uses_notch_without_minus",
     {wheel(W::touchpad, {0, 12})},
     {{T::panZoomStart, kPad, D::trackpad, 0, {100, 50}},
      {T::panZoomUpdate, kPad, D::trackpad, 0, {100, 50}, {0, 10}}}},
    {"phaseless_pan_ends_at_idle",
     {wheel(W::touchpad, {}, {0, 3}), PointerInput::of(InputKind::scrollIdle)},
     {{T::panZoomEnd, kPad, D::trackpad, 0, {100, 50}}}},
    {"idle_does_not_end_a_phased_pan",
     {wheel(W::touchpad, {}, {}, P::begin), PointerInput::of(InputKind::scrollIdle)},
     {}},
    {"lost_grab_ends_pan",
     {wheel(W::touchpad, {}, {}, P::begin), lost()},
     {{T::panZoomEnd, kPad, D::trackpad, 0, {100, 50}}}},
};

class PointerTranslatorTable : public ::testing::TestWithParam<Case> {};

TEST_P(PointerTranslatorTable, TranslatesAsTheRowSays) {
  const Case& c = GetParam();
  // Built anew for each row, so no held button or open pan leaks across rows and touch numbering
  // starts at t1 again.
  PointerTranslator translator;
  Translation last;
  for (const PointerInput& in : c.inputs) last = translator.translate(in);
  // This has to stop the test on a mismatch, because the loop indexes last.events by the expected
  // count and would read past the end of a shorter list.
  ASSERT_EQ(last.events.size(), c.expected.size());
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    const ui::PointerEvent& got = last.events[i];
    const Expect& want = c.expected[i];
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.pointer, want.pointer);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.buttons, want.buttons);
    EXPECT_EQ(got.position, want.position);
    EXPECT_DOUBLE_EQ(got.size, want.size);
    EXPECT_DOUBLE_EQ(got.pressure, want.pressure);
    if (want.type == T::signal) {
      EXPECT_EQ(got.signalKind, ui::PointerSignalKind::scroll);
      EXPECT_EQ(got.scrollDelta, want.delta);
    } else {
      // Scroll distance belongs to signals alone; a pan that filled it as well would report the
      // same movement twice.
      EXPECT_EQ(got.scrollDelta, graphics::Offset{});
    }
    // A pan's start and end must carry no movement of their own, so a delta is expected on updates
    // only.
    EXPECT_EQ(got.panDelta, want.type == T::panZoomUpdate ? want.delta : graphics::Offset{});
  }
  EXPECT_EQ(last.backRequested, c.back);
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, PointerTranslatorTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(PointerTranslator, PanTotalsTheDeltasSinceItsStart) {
  PointerTranslator translator;
  translator.translate(wheel(W::touchpad, {}, {}, P::begin));
  translator.translate(wheel(W::touchpad, {}, {3, 1}, P::update));
  Translation t = translator.translate(wheel(W::touchpad, {}, {2, -4}, P::update));
  ASSERT_EQ(t.events.size(), 1u);
  // The total is the sum with x turned round: -(3 + 2) = -5 and 1 - 4 = -3. The table compares
  // only panDelta, the step of a single event, so this is where pan itself is checked.
  EXPECT_EQ(t.events[0].pan, (graphics::Offset{-5, -3}));
  // A begin while a pan is still open closes the old one first, so starts and ends stay paired,
  // and the new total begins at zero.
  t = translator.translate(wheel(W::touchpad, {}, {}, P::begin));  // a new gesture
  ASSERT_EQ(t.events.size(), 2u);
  EXPECT_EQ(t.events[0].type, T::panZoomEnd);
  EXPECT_EQ(t.events[1].type, T::panZoomStart);
  EXPECT_EQ(t.events[1].pan, graphics::Offset{});
}

TEST(PointerTranslator, AwaitsIdleOnlyForPhaselessPans) {
  PointerTranslator translator;
  EXPECT_FALSE(translator.awaitingScrollIdle());
  // Without phases no event marks the end of the scroll, so the pan stays open until a scrollIdle
  // input closes it.
  translator.translate(wheel(W::touchpad, {}, {0, 3}));
  EXPECT_TRUE(translator.awaitingScrollIdle());
  translator.translate(PointerInput::of(InputKind::scrollIdle));
  EXPECT_FALSE(translator.awaitingScrollIdle());
  // A phased pan is closed by its own end event, so there is no idle to wait for.
  translator.translate(wheel(W::touchpad, {}, {}, P::begin));
  EXPECT_FALSE(translator.awaitingScrollIdle());
}

}  // namespace
}  // namespace qv::desktop
