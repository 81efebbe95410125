// The WebView2 plugin's translations: mouse and touch input, cursors, permissions, HRESULTs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_plugin/webview2/channels/hresult_error.h"
#include "browser_plugin/webview2/channels/mouse_input.h"
#include "browser_plugin/webview2/channels/permissions.h"
#include "browser_plugin/webview2/channels/system_cursors.h"
#include "browser_plugin/webview2/channels/touch_input.h"

namespace qv::browser_plugin::webview2 {
namespace {

using std::chrono::milliseconds;
using K = MouseEventKind;

// Presses at 0 and 100 ms with a release at 50 ms make a click and then a double click. The held
// bit is set on both presses and already gone on the release, and button events repeat the
// position of the last move.
TEST(MouseTracker, ButtonsMapToTheirOwnKindsAndHeldBits) {
  struct Case {
    protocol::PointerButton button;
    K down;
    K up;
    K doubleClick;
    std::uint32_t held;
  };
  const Case cases[] = {
      {protocol::PointerButton::primary, K::leftButtonDown, K::leftButtonUp,
       K::leftButtonDoubleClick, kLeftButtonHeld},
      {protocol::PointerButton::secondary, K::rightButtonDown, K::rightButtonUp,
       K::rightButtonDoubleClick, kRightButtonHeld},
      {protocol::PointerButton::tertiary, K::middleButtonDown, K::middleButtonUp,
       K::middleButtonDoubleClick, kMiddleButtonHeld},
  };
  for (const auto& c : cases) {
    // A tracker of its own for each button, so that an earlier row's presses cannot count towards
    // a double click here.
    MouseTracker mouse;
    runtime::TimePoint t{};
    mouse.moveTo(4, 5);
    auto down = mouse.button(c.button, protocol::ButtonState::down, t);
    auto up = mouse.button(c.button, protocol::ButtonState::up, t + milliseconds(50));
    auto again = mouse.button(c.button, protocol::ButtonState::down, t + milliseconds(100));
    ASSERT_TRUE(down && up && again);
    EXPECT_EQ(*down, (MouseInput{c.down, c.held, 0, {4, 5}}));
    EXPECT_EQ(*up, (MouseInput{c.up, 0, 0, {4, 5}}));
    EXPECT_EQ(*again, (MouseInput{c.doubleClick, c.held, 0, {4, 5}}));
  }
}

TEST(MouseTracker, AThirdQuickPressIsAPlainPressAndALatePressStartsAgain) {
  MouseTracker mouse;
  runtime::TimePoint t{};
  std::vector<K> kinds;
  // The press at 100 ms pairs with the one at 0. The pair is then used up, so 200 ms starts afresh
  // as a plain press, and 1000 ms comes 800 ms later, too late to pair with it.
  for (int ms : {0, 100, 200, 1000}) {
    kinds.push_back(mouse
                        .button(protocol::PointerButton::primary, protocol::ButtonState::down,
                                t + milliseconds(ms))
                        ->kind);
    mouse.button(protocol::PointerButton::primary, protocol::ButtonState::up,
                 t + milliseconds(ms + 10));
  }
  EXPECT_EQ(kinds, (std::vector<K>{K::leftButtonDown, K::leftButtonDoubleClick, K::leftButtonDown,
                                   K::leftButtonDown}));
}

TEST(MouseTracker, HeldButtonsRideOnMovesAndTheButtonNoneSendsNothing) {
  MouseTracker mouse;
  runtime::TimePoint t{};
  mouse.button(protocol::PointerButton::primary, protocol::ButtonState::down, t);
  mouse.button(protocol::PointerButton::secondary, protocol::ButtonState::down, t);
  // Moves carry the bits of the buttons still down: both after two presses, then the right one
  // alone once the left is released.
  EXPECT_EQ(mouse.moveTo(1, 1).heldButtons, kLeftButtonHeld | kRightButtonHeld);
  mouse.button(protocol::PointerButton::primary, protocol::ButtonState::up, t);
  EXPECT_EQ(mouse.moveTo(2, 2).heldButtons, kRightButtonHeld);
  EXPECT_FALSE(mouse.button(protocol::PointerButton::none, protocol::ButtonState::down, t));
}

TEST(MouseTracker, PositionsScaleToDevicePixels) {
  MouseTracker mouse;
  mouse.setScale(1.25);
  // Scaled, then rounded to the nearest pixel: 10.5 * 1.25 = 13.125 gives 13, and 3 * 1.25 = 3.75
  // gives 4.
  EXPECT_EQ(mouse.moveTo(10.5, 3).point, (PixelPoint{13, 4}));
  mouse.setScale(2);
  // 2e12 does not fit a 32-bit coordinate and stops at the largest one instead of wrapping round.
  EXPECT_EQ(mouse.moveTo(-3, 1e12).point, (PixelPoint{-6, 2147483647}));
}

TEST(MouseTracker, ScrollsTurnTheWheelsTheWayTheContentMoves) {
  struct Case {
    double dx;
    double dy;
    std::vector<std::pair<K, std::int32_t>> wheels;
  };
  // A scroll of 100 is a wheel turn of 120. The vertical wheel keeps the sign and the horizontal
  // one reverses it, so {10, 10} gives 12 and then -12, vertical first. A turn that rounds to zero
  // is not sent: 0.1 * 1.2 = 0.12.
  const std::vector<Case> cases = {
      {0, -100, {{K::wheel, -120}}},
      {0, 50, {{K::wheel, 60}}},
      {-100, 0, {{K::horizontalWheel, 120}}},
      {10, 10, {{K::wheel, 12}, {K::horizontalWheel, -12}}},
      {0, 0, {}},
      {0.1, -0.2, {}},
  };
  for (const auto& c : cases) {
    MouseTracker mouse;
    mouse.moveTo(7, 8);
    std::vector<std::pair<K, std::int32_t>> wheels;
    for (const auto& input : mouse.scroll(c.dx, c.dy)) {
      EXPECT_EQ(input.point, (PixelPoint{7, 8}));
      wheels.emplace_back(input.kind, input.wheelDelta);
    }
    EXPECT_EQ(wheels, c.wheels) << c.dx << "," << c.dy;
  }
}

// By default a contact at (10, 20) without extent and with full pressure; tests pass just what
// they check.
protocol::command::SetPointerUpdate touch(std::int64_t id, protocol::WebviewPointerEventKind phase,
                                          double x = 10, double y = 20, double size = 0,
                                          double pressure = 1) {
  return {id, phase, x, y, size, pressure};
}

TEST(TouchTracker, ContactsGoDownMoveAndLiftWithTheirFlags) {
  TouchTracker tracker;
  tracker.setScale(2);
  // At scale 2 the point (10.5, 20) becomes (21, 40). The size 4 becomes 8 pixels centred on it,
  // so the rectangle runs from 21 - 4 = 17 to 25 and from 36 to 44. Pressure 0.5 of a full 1024 is
  // 512.
  auto down = tracker.update(touch(3, protocol::WebviewPointerEventKind::down, 10.5, 20, 4, 0.5));
  ASSERT_TRUE(down);
  EXPECT_EQ(*down, (TouchInput{PointerEventKind::down,
                               3,
                               kPointerDown | kPointerInRange | kPointerInContact | kPointerPrimary,
                               {21, 40},
                               {17, 36, 25, 44},
                               512}));
  auto second = tracker.update(touch(4, protocol::WebviewPointerEventKind::down));
  ASSERT_TRUE(second);
  // Contact 3 is still down and primary, so a second finger does not get the flag.
  EXPECT_EQ(second->pointerFlags, kPointerDown | kPointerInRange | kPointerInContact);
  // A contact of size 0 still covers one pixel, here from (22, 40) to (23, 41), and a pressure of
  // 2 is cut to the full 1024.
  auto moved = tracker.update(touch(3, protocol::WebviewPointerEventKind::update, 11, 20, 0, 2));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->kind, PointerEventKind::update);
  EXPECT_EQ(moved->pointerFlags,
            kPointerUpdate | kPointerInRange | kPointerInContact | kPointerPrimary);
  EXPECT_EQ(moved->contact, (PixelRect{22, 40, 23, 41}));
  EXPECT_EQ(moved->pressure, 1024u);
  auto lifted = tracker.update(touch(3, protocol::WebviewPointerEventKind::up));
  ASSERT_TRUE(lifted);
  EXPECT_EQ(lifted->kind, PointerEventKind::up);
  // A lifted contact is neither in range nor in contact any more, but it keeps its primary flag to
  // the end.
  EXPECT_EQ(lifted->pointerFlags, kPointerUp | kPointerPrimary);
  // With the primary one lifted, the next contact down while another is held is not primary.
  EXPECT_EQ(tracker.update(touch(5, protocol::WebviewPointerEventKind::down))->pointerFlags &
                kPointerPrimary,
            0u);
}

// The tracker remembers which contacts are down. An update or a lift without a down gives nothing,
// and neither does a second lift, because the first one made the tracker forget the contact.
TEST(TouchTracker, UpdatesOfContactsThatAreNotDownAreDropped) {
  TouchTracker tracker;
  EXPECT_FALSE(tracker.update(touch(1, protocol::WebviewPointerEventKind::update)));
  EXPECT_FALSE(tracker.update(touch(1, protocol::WebviewPointerEventKind::up)));
  ASSERT_TRUE(tracker.update(touch(1, protocol::WebviewPointerEventKind::down)));
  ASSERT_TRUE(tracker.update(touch(1, protocol::WebviewPointerEventKind::up)));
  EXPECT_FALSE(tracker.update(touch(1, protocol::WebviewPointerEventKind::up)));
}

TEST(TouchTracker, PointerIdsOutsideTheSystemsRangeAreRefused) {
  TouchTracker tracker;
  // Ids must fit an unsigned 32-bit number: -1 and 2^32 lie just outside, while 0xFFFFFFFF below
  // is the largest one accepted.
  for (std::int64_t id : {std::int64_t{-1}, std::int64_t{1} << 32}) {
    EXPECT_THROW(tracker.update(touch(id, protocol::WebviewPointerEventKind::down)), TypeError)
        << id;
  }
  EXPECT_TRUE(tracker.update(touch(0xFFFFFFFF, protocol::WebviewPointerEventKind::down)));
}

TEST(SystemCursors, NamedSystemCursorsAndTheBasicArrowForTheRest) {
  // The last four rows are ids without a name of their own: zero, one that falls in a gap between
  // the named ids, a small one and the largest. All of them give the basic arrow.
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {32512, "basic"},
      {32513, "text"},
      {32514, "wait"},
      {32515, "precise"},
      {32642, "resizeUpLeftDownRight"},
      {32643, "resizeUpRightDownLeft"},
      {32644, "resizeLeftRight"},
      {32645, "resizeUpDown"},
      {32646, "move"},
      {32648, "forbidden"},
      {32649, "click"},
      {32650, "progress"},
      {32651, "help"},
      {0, "basic"},
      {32516, "basic"},
      {1, "basic"},
      {0xFFFFFFFF, "basic"},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(cursorNameForSystemCursor(id), name) << id;
}

TEST(Permissions, KindsHaveNamesAndOnlyAnAnswerOfTheShellDecides) {
  EXPECT_EQ(permissionKindName(PermissionKind::geolocation), "geolocation");
  EXPECT_EQ(permissionKindName(PermissionKind::windowManagement), "windowManagement");
  // A number that matches no listed kind must still give a name.
  EXPECT_EQ(permissionKindName(static_cast<PermissionKind>(40)), "unknown");
  EXPECT_EQ(
      permissionArgument({"https://a.example/", PermissionKind::microphone, Initiator::page}),
      channels::Value::map(
          {{"url", "https://a.example/"}, {"kind", "microphone"}, {"isUserInitiated", false}}));
  // Just the exact text "allow" grants. An absent reply, a boolean true and a different letter
  // case are all denials, so a confused shell cannot grant by accident.
  const std::pair<channels::Value, PermissionDecision> cases[] = {
      {channels::Value("allow"), PermissionDecision::allow},
      {channels::Value("deny"), PermissionDecision::deny},
      {channels::Value(), PermissionDecision::deny},
      {channels::Value(true), PermissionDecision::deny},
      {channels::Value("Allow"), PermissionDecision::deny},
  };
  for (const auto& [reply, decision] : cases) {
    EXPECT_EQ(permissionDecisionFrom(reply), decision) << toDebugString(reply);
  }
}

TEST(HResults, ErrorsCarryTheirCodeInTextAndAsANumber) {
  // Eight upper-case digits, padded with zeros, so that codes can be compared as text.
  EXPECT_EQ(hresultText(static_cast<std::int32_t>(0x80070005u)), "0x80070005");
  EXPECT_EQ(hresultText(0), "0x00000000");
  EXPECT_EQ(hresultText(1), "0x00000001");
  HResultError error(static_cast<std::int32_t>(0x8007139Fu), "put_Bounds");
  EXPECT_EQ(std::string(error.what()), "put_Bounds failed (0x8007139F)");
  auto reply = errorReplyFor(error);
  EXPECT_EQ(reply.code(), "0x8007139F");
  EXPECT_EQ(reply.message(), "put_Bounds failed (0x8007139F)");
  // The details hold the signed value: the cast to 32 bits comes before the widening, so
  // 0x8007139F is -2147019873 and not a large positive number.
  EXPECT_EQ(reply.details(), channels::Value(std::int64_t{static_cast<std::int32_t>(0x8007139Fu)}));
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
