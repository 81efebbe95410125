/*
 * Feeds synthetic pointer, scroll and cursor events to a Webview and checks what comes out:
 * commands at the fake plugin, the drawn texture and the host's mouse cursor. Events enter in
 * window coordinates, the view turns them into its own and sends commands through its controller,
 * and wire() returns and empties what arrived on the instance channel. The later tests cover a
 * controller that is uninitialized, disposed, released or answering with errors. Errors from
 * commands that fail collect in the fixture's unhandled list, which texts() reads without
 * emptying.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "shell/browser_control/webview_focus_coordinator.h"
#include "shell/browser_control/webview_view.h"
#include "toolkit/ui/input.h"
#include "toolkit/ui/layout.h"
#include "webview_view_fixture.h"

namespace qv::shell::test {
namespace {

using graphics::MouseCursor;
using graphics::Offset;
using testing::byType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ui::PointerDeviceKind;
using ui::PointerEvent;
using ui::PointerEventType;

constexpr auto kDown = PointerEventType::down;
constexpr auto kMove = PointerEventType::move;
constexpr auto kUp = PointerEventType::up;
constexpr auto kHover = PointerEventType::hover;
constexpr auto kCancel = PointerEventType::cancel;
constexpr auto kMouse = PointerDeviceKind::mouse;
constexpr auto kTouch = PointerDeviceKind::touch;

// The view at (100, 50) in the window, 600 by 400.
class WebviewViewTest : public ViewTest {
 protected:
  // Initialization comes first because a view built before it stays an empty box until something
  // rebuilds it. Texture id 7 is also the default channel of wire(), so the tests can call that
  // without an argument.
  void SetUp() override {
    initialize(*controller, 7);
    showPlaced(std::make_shared<Webview>(controller));
  }

  void showPlaced(ui::ElementPtr view) {
    // The insets leave 800 - 100 - 100 = 600 by 600 - 50 - 150 = 400 of the default window. The
    // left and top values, 100 and 50, are the offset that at() adds, so they have to change
    // together.
    show(ui::make<ui::Padded>(graphics::Insets{100, 50, 100, 150}, std::move(view)));
  }

  // A point of the view in window coordinates.
  static Offset at(double x, double y) { return {100 + x, 50 + y}; }

  void send(const PointerEvent& e) { tester.sendPointer(e); }
};

// ---- Buttons ----

TEST(WebviewGetButton, MapsExactlyOneKnownButtonAndEverythingElseToNone) {
  struct Case {
    int buttons;
    PointerButton expected;
  };
  // The whole mask has to equal one known bit. Two known bits such as 3 give none, and so does a
  // known bit joined by an unknown one, as in 1 | 8; the lowest bit is not picked out.
  const Case cases[] = {
      {0, PointerButton::none},    {1, PointerButton::primary},  {2, PointerButton::secondary},
      {3, PointerButton::none},    {4, PointerButton::tertiary}, {5, PointerButton::none},
      {6, PointerButton::none},    {7, PointerButton::none},     {8, PointerButton::none},
      {16, PointerButton::none},   {1 | 8, PointerButton::none}, {4 | 16, PointerButton::none},
      {0x40, PointerButton::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Webview::_getButton(c.buttons), c.expected) << "buttons " << c.buttons;
  }
}

TEST_F(WebviewViewTest, PressAndReleaseSendTheButtonNumberOfTheHeldBits) {
  struct Case {
    int buttons;
    int wireNumber;
  };
  // A mask that maps to no single button still sends a press and a release, with number 0. The up
  // event carries no buttons, so the number in the release must be the one remembered from the
  // press: 4 goes down as 3 and comes up as 3. The release adds no setCursorPos of its own.
  const Case cases[] = {{1, 1}, {2, 2}, {3, 0}, {4, 3}, {8, 0}, {16, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("buttons " + std::to_string(c.buttons));
    send(pointer(kDown, 1, kMouse, at(10, 20), c.buttons));
    send(pointer(kUp, 1, kMouse, at(10, 20)));
    const std::string number = std::to_string(c.wireNumber);
    EXPECT_THAT(wire(),
                ElementsAre("setCursorPos [10.0, 20.0]",
                            "setPointerButton {\"button\": " + number + ", \"isDown\": true}",
                            "setPointerButton {\"button\": " + number + ", \"isDown\": false}"));
  }
}

// ---- Pointer sequences ----

struct SequenceCase {
  const char* name;
  std::vector<PointerEvent> events;  // positions in the view's coordinates
  std::vector<std::string> expected;
};

PointerEvent touch(PointerEventType type, std::int64_t id, Offset p, double size, double pressure) {
  // An up event holds no buttons, the other types hold the primary one. Size and pressure come
  // back as the last two numbers of setPointerUpdate.
  PointerEvent e = pointer(type, id, kTouch, p, type == kUp ? 0 : 1);
  e.size = size;
  e.pressure = pressure;
  return e;
}

TEST_F(WebviewViewTest, PointerSequencesBecomeTheseCommandsInOrder) {
  // The mouse path, which a stylus shares, sends a position and a button; touch sends
  // setPointerUpdate with the pointer id and a number that is 1 for down, 5 for move and 4 for up.
  // Cancel differs between them: a pressed mouse button is released, a touch sends nothing. A
  // touch also silences hovering until the next mouse press, so the hover at (7, 8) is missing
  // from the wire and the one at (12, 13) is there. An up on the mouse path with no remembered
  // button sends nothing.
  const SequenceCase cases[] = {
      {"mouse press, drag, release",
       {pointer(kDown, 1, kMouse, {10, 20}, 1), pointer(kMove, 1, kMouse, {30.5, 40}, 1),
        pointer(kUp, 1, kMouse, {30.5, 40})},
       {"setCursorPos [10.0, 20.0]", "setPointerButton {\"button\": 1, \"isDown\": true}",
        "setCursorPos [30.5, 40.0]", "setPointerButton {\"button\": 1, \"isDown\": false}"}},
      {"secondary press cancelled",
       {pointer(kDown, 1, kMouse, {5, 5}, 2), pointer(kCancel, 1, kMouse, {5, 5})},
       {"setCursorPos [5.0, 5.0]", "setPointerButton {\"button\": 2, \"isDown\": true}",
        "setPointerButton {\"button\": 2, \"isDown\": false}"}},
      {"stylus takes the mouse path",
       {pointer(kDown, 4, PointerDeviceKind::stylus, {1, 2}, 1),
        pointer(kUp, 4, PointerDeviceKind::stylus, {1, 2})},
       {"setCursorPos [1.0, 2.0]", "setPointerButton {\"button\": 1, \"isDown\": true}",
        "setPointerButton {\"button\": 1, \"isDown\": false}"}},
      {"touch down, move, up",
       {touch(kDown, 3, {10, 20}, 4, 0.5), touch(kMove, 3, {10.5, 20}, 0, 1),
        touch(kUp, 3, {11, 21}, 0, 0)},
       {"setPointerUpdate [3, 1, 10.0, 20.0, 4.0, 0.5]",
        "setPointerUpdate [3, 5, 10.5, 20.0, 0.0, 1.0]",
        "setPointerUpdate [3, 4, 11.0, 21.0, 0.0, 0.0]"}},
      {"touch down, move, cancel",
       {touch(kDown, 3, {10, 20}, 4, 0.5), touch(kMove, 3, {10.5, 20}, 0, 1),
        touch(kCancel, 3, {10.5, 20}, 0, 0)},
       {"setPointerUpdate [3, 1, 10.0, 20.0, 4.0, 0.5]",
        "setPointerUpdate [3, 5, 10.5, 20.0, 0.0, 1.0]"}},
      {"two touch contacts interleaved",
       {touch(kDown, 3, {1, 1}, 0, 1), touch(kDown, 4, {2, 2}, 0, 1), touch(kUp, 3, {1, 1}, 0, 0),
        touch(kMove, 4, {3, 3}, 0, 1), touch(kUp, 4, {3, 3}, 0, 0)},
       {"setPointerUpdate [3, 1, 1.0, 1.0, 0.0, 1.0]",
        "setPointerUpdate [4, 1, 2.0, 2.0, 0.0, 1.0]",
        "setPointerUpdate [3, 4, 1.0, 1.0, 0.0, 0.0]",
        "setPointerUpdate [4, 5, 3.0, 3.0, 0.0, 1.0]",
        "setPointerUpdate [4, 4, 3.0, 3.0, 0.0, 0.0]"}},
      {"hover before anything", {pointer(kHover, 1, kMouse, {7, 8})}, {"setCursorPos [7.0, 8.0]"}},
      {"hover after touch sends nothing until a mouse press",
       {touch(kDown, 3, {1, 1}, 0, 1), touch(kUp, 3, {1, 1}, 0, 0),
        pointer(kHover, 1, kMouse, {7, 8}), pointer(kDown, 1, kMouse, {9, 9}, 1),
        pointer(kUp, 1, kMouse, {9, 9}), pointer(kHover, 1, kMouse, {12, 13})},
       {"setPointerUpdate [3, 1, 1.0, 1.0, 0.0, 1.0]",
        "setPointerUpdate [3, 4, 1.0, 1.0, 0.0, 0.0]", "setCursorPos [9.0, 9.0]",
        "setPointerButton {\"button\": 1, \"isDown\": true}",
        "setPointerButton {\"button\": 1, \"isDown\": false}", "setCursorPos [12.0, 13.0]"}},
      {"hover after a touch cancel stays silent",
       {touch(kDown, 3, {1, 1}, 0, 1), touch(kCancel, 3, {1, 1}, 0, 0),
        pointer(kHover, 1, kMouse, {7, 8})},
       {"setPointerUpdate [3, 1, 1.0, 1.0, 0.0, 1.0]"}},
      {"an up on the mouse path without a recorded button",
       {touch(kDown, 5, {1, 1}, 0, 1), pointer(kUp, 5, PointerDeviceKind::stylus, {1, 1})},
       {"setPointerUpdate [5, 1, 1.0, 1.0, 0.0, 1.0]"}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a touch in one case would still silence the hover of a later one, and
    // remembered buttons would carry over.
    tester.setRoot(nullptr);  // a fresh state for every case
    tester.pumpFrame();
    showPlaced(std::make_shared<Webview>(controller));
    // Copies each event because its position is moved into the window: (10, 20) is sent as (110,
    // 70) and must reach the plugin as (10, 20) again.
    for (PointerEvent e : c.events) {
      e.position = at(e.position.x, e.position.y);
      send(e);
    }
    EXPECT_EQ(wire(), c.expected);
  }
  EXPECT_THAT(unhandled.texts(), IsEmpty());
}

TEST_F(WebviewViewTest, APointerPressedElsewhereAndDraggedOverTheViewSendsNothing) {
  // The press decides who receives the rest of the sequence, so the move and the up do not reach
  // the view although they lie inside it.
  send(pointer(kDown, 1, kMouse, {20, 20}, 1));  // in the padding
  send(pointer(kMove, 1, kMouse, at(50, 50), 1));
  send(pointer(kUp, 1, kMouse, at(50, 50)));
  EXPECT_THAT(wire(), IsEmpty());
}

// ---- Scrolling ----

TEST_F(WebviewViewTest, WheelAndTrackpadDeltasBecomeTheseScrollCommands) {
  struct Case {
    const char* name;
    bool wheel;
    Offset delta;  // scroll delta of the wheel, pan delta of the trackpad
    std::vector<std::string> expected;
  };
  // A wheel delta goes out with both axes negated. A trackpad delta is cut down to its larger
  // axis, where the horizontal one is negated and the vertical one keeps its sign: (-8, 3) becomes
  // (8, 0) and (2, -5) becomes (0, -5). Equal amounts count as vertical, so (4, 4) gives (0, 4). A
  // still trackpad update is sent too, as zeros, while the start and end of the gesture send
  // nothing.
  const Case cases[] = {
      {"wheel down", true, {0, 120}, {"setScrollDelta [0.0, -120.0]"}},
      {"wheel right", true, {30, 0}, {"setScrollDelta [-30.0, 0.0]"}},
      {"wheel up and left", true, {-12.5, -40}, {"setScrollDelta [12.5, 40.0]"}},
      {"trackpad mostly horizontal", false, {-8, 3}, {"setScrollDelta [8.0, 0.0]"}},
      {"trackpad mostly vertical", false, {2, -5}, {"setScrollDelta [0.0, -5.0]"}},
      {"trackpad diagonal", false, {4, 4}, {"setScrollDelta [0.0, 4.0]"}},
      {"trackpad diagonal, opposite signs", false, {-4, 4}, {"setScrollDelta [0.0, 4.0]"}},
      {"trackpad still", false, {0, 0}, {"setScrollDelta [0.0, 0.0]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wheel) {
      PointerEvent e = pointer(PointerEventType::signal, 1, kMouse, at(10, 10));
      e.signalKind = ui::PointerSignalKind::scroll;
      e.scrollDelta = c.delta;
      send(e);
    } else {
      const auto trackpad = PointerDeviceKind::trackpad;
      send(pointer(PointerEventType::panZoomStart, 2, trackpad, at(10, 10)));
      PointerEvent update = pointer(PointerEventType::panZoomUpdate, 2, trackpad, at(10, 10));
      update.panDelta = c.delta;
      update.scale = 1.5;  // ignored
      update.rotation = 0.3;
      send(update);
      send(pointer(PointerEventType::panZoomEnd, 2, trackpad, at(10, 10)));
    }
    EXPECT_EQ(wire(), c.expected);
  }
}

TEST_F(WebviewViewTest, SignalsOtherThanAScrollAreIgnored) {
  for (auto kind : {ui::PointerSignalKind::scale, ui::PointerSignalKind::none,
                    ui::PointerSignalKind::unknown}) {
    PointerEvent e = pointer(PointerEventType::signal, 1, kMouse, at(10, 10));
    e.signalKind = kind;
    // A delta that would scroll makes sure that the kind alone causes the event to be dropped.
    e.scrollDelta = {5, 5};
    send(e);
  }
  EXPECT_THAT(wire(), IsEmpty());
}

// ---- Texture and cursor ----

TEST_F(WebviewViewTest, DrawsTheControllersTextureWithTheElementsFilterQuality) {
  auto textures = tester.ops<graphics::DrawTexture>();
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].textureId, 7);
  EXPECT_EQ(textures[0].filter, graphics::FilterQuality::none);
  // The texture fills the view's own box, offset by the padding, and not the whole window.
  EXPECT_EQ(textures[0].rect, (graphics::Rect{100, 50, 600, 400}));

  showPlaced(std::make_shared<Webview>(controller, graphics::FilterQuality::medium));
  tester.pumpFrame();
  textures = tester.ops<graphics::DrawTexture>();
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].filter, graphics::FilterQuality::medium);
}

TEST_F(WebviewViewTest, ShowsTheCursorThePageAsksForAndTheArrowForUnknownNames) {
  // The mouse has to be over the view before its cursor can show on the host. The wire() call then
  // drops the setCursorPos of this hover, so the final check sees only what came later.
  send(pointer(kHover, 1, kMouse, at(10, 10)));
  wire();
  struct Step {
    const char* name;
    MouseCursor shown;
  };
  // Names are matched exactly, including case: "text" is known, "Text" falls back to the basic
  // cursor. The known names stand between unknown ones, so a cursor left over from the step before
  // would be noticed.
  const Step steps[] = {{"text", MouseCursor::text}, {"Text", MouseCursor::basic},
                        {"grab", MouseCursor::grab}, {"hand", MouseCursor::basic},
                        {"", MouseCursor::basic},    {"zoomOut", MouseCursor::zoomOut},
                        {"none", MouseCursor::none}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    plugin.sendEvent(7, "cursorChanged", Value(s.name));
    // The event has to be delivered first; the frame after it rebuilds the view with the new
    // cursor.
    tester.loop().runUntilIdle();
    tester.pumpFrame();
    EXPECT_EQ(tester.host().cursor, s.shown);
    EXPECT_EQ(
        static_cast<const ui::CursorRegion&>(*tester.findOne(byType<ui::CursorRegion>()).element())
            .cursor,
        s.shown);
  }
  // Outside the view the window's own cursor is back.
  send(pointer(kHover, 1, kMouse, {10, 10}));
  // The last step left the cursor at none, so basic can only come from leaving the view.
  EXPECT_EQ(tester.host().cursor, MouseCursor::basic);
  EXPECT_THAT(wire(), IsEmpty());
}

// ---- Not initialized, disposed, failing ----

TEST_F(ViewTest, BeforeInitializationTheViewIsAnEmptyBoxThatIgnoresInput) {
  show(std::make_shared<Webview>(controller));
  EXPECT_TRUE(tester.ops<graphics::DrawTexture>().empty());
  EXPECT_FALSE(tester.exists(byType<ui::PointerListener>()));
  tester.sendPointer(pointer(PointerEventType::down, 1, PointerDeviceKind::mouse, {5, 5}, 1));
  tester.sendPointer(pointer(PointerEventType::up, 1, PointerDeviceKind::mouse, {5, 5}));
  tester.sendPointer(pointer(PointerEventType::hover, 1, PointerDeviceKind::mouse, {6, 6}));
  EXPECT_THAT(plugin.methods(), IsEmpty());
  EXPECT_THAT(WebviewFocusCoordinator::_claimed(), IsEmpty());

  // Initialization shows at the next rebuild, which a cursor event brings.
  initialize(*controller, 7);
  tester.pumpFrame();
  EXPECT_TRUE(tester.ops<graphics::DrawTexture>().empty());
  plugin.sendEvent(7, "cursorChanged", Value("text"));
  tester.loop().runUntilIdle();
  tester.pumpFrame();
  EXPECT_EQ(tester.ops<graphics::DrawTexture>().size(), 1u);
}

TEST_F(WebviewViewTest, AfterDisposalInputIsDroppedSilently) {
  controller->dispose().ignore();
  tester.loop().runUntilIdle();
  // Drops whatever disposal itself sent, so that the check below covers just the input and the
  // resize. The view stays in the tree the whole time.
  plugin.clearReceived();
  send(pointer(kDown, 1, kMouse, at(1, 1), 1));
  send(pointer(kUp, 1, kMouse, at(1, 1)));
  send(touch(kDown, 3, at(2, 2), 0, 1));
  PointerEvent wheel = pointer(PointerEventType::signal, 1, kMouse, at(1, 1));
  wheel.signalKind = ui::PointerSignalKind::scroll;
  wheel.scrollDelta = {0, 10};
  send(wheel);
  tester.setWindowSize({1000, 700});
  tester.pumpFrame();
  EXPECT_THAT(plugin.methods(), IsEmpty());
  EXPECT_THAT(unhandled.texts(), IsEmpty());
}

TEST_F(WebviewViewTest, AControllerItsOwnerLetGoIsNeitherKeptAliveNorUsed) {
  // The weak pointer expires once the fixture lets go, which shows that the view, though still in
  // the tree, holds no owning reference. The events and the resize that follow must therefore cope
  // with a controller that no longer exists.
  std::weak_ptr<WebviewController> watched = controller;
  controller->dispose().ignore();
  tester.loop().runUntilIdle();
  controller.reset();
  EXPECT_TRUE(watched.expired());
  plugin.clearReceived();

  send(pointer(kDown, 1, kMouse, at(1, 1), 1));
  send(pointer(kUp, 1, kMouse, at(1, 1)));
  send(pointer(kHover, 1, kMouse, at(2, 2)));
  tester.setWindowSize({1000, 700});
  tester.pumpFrame();
  EXPECT_THAT(plugin.methods(), IsEmpty());
  EXPECT_THAT(unhandled.texts(), IsEmpty());
}

TEST_F(WebviewViewTest, AFailedCommandIsReportedAndLaterEventsAreStillForwarded) {
  // The error answers the first setCursorPos only. The plugin still records that call, and the
  // press after it goes out regardless, so one failure adds one error and leaves the sequence
  // complete.
  plugin.scriptOnce("setCursorPos", testing::Answer::error("busy", "renderer is busy"));
  send(pointer(kDown, 1, kMouse, at(1, 2), 1));
  send(pointer(kMove, 1, kMouse, at(3, 4), 1));
  send(pointer(kUp, 1, kMouse, at(3, 4)));
  EXPECT_THAT(wire(), ElementsAre("setCursorPos [1.0, 2.0]",
                                  "setPointerButton {\"button\": 1, \"isDown\": true}",
                                  "setCursorPos [3.0, 4.0]",
                                  "setPointerButton {\"button\": 1, \"isDown\": false}"));
  ASSERT_EQ(unhandled.texts().size(), 1u);
  EXPECT_THAT(unhandled.texts()[0], ::testing::HasSubstr("renderer is busy"));

  // A failed scroll leaves the state as it was, too.
  plugin.scriptOnce("setPointerUpdate", testing::Answer::error("gone"));
  // The touch counts although its command failed: the hover after it stays silent and the up is
  // still sent. The error list was not emptied in between, hence two in total.
  send(touch(kDown, 3, at(1, 1), 0, 1));
  send(pointer(kHover, 1, kMouse, at(2, 2)));  // after a touch: silent
  send(touch(kUp, 3, at(1, 1), 0, 0));
  EXPECT_THAT(wire(), ElementsAre("setPointerUpdate [3, 1, 1.0, 1.0, 0.0, 1.0]",
                                  "setPointerUpdate [3, 4, 1.0, 1.0, 0.0, 0.0]"));
  EXPECT_EQ(unhandled.texts().size(), 2u);
}

TEST_F(WebviewViewTest, RemovalCancelsTheCursorSubscriptionAndLeavesTheController) {
  // One view on screen accounts for one coordinator instance, and removing the view has to release
  // it.
  EXPECT_EQ(WebviewFocusCoordinator::_instanceCount(), 1u);
  tester.setRoot(nullptr);
  tester.pumpFrame();
  EXPECT_EQ(WebviewFocusCoordinator::_instanceCount(), 0u);
  plugin.sendEvent(7, "cursorChanged", Value("text"));
  tester.loop().runUntilIdle();
  // A subscription still alive would ask for a rebuild when the cursor event arrives. The
  // controller stays initialized because disposing it is left to its owner, not to the view.
  EXPECT_FALSE(tester.frameRequested());
  EXPECT_TRUE(controller->value().isInitialized);
  EXPECT_THAT(plugin.methods(), IsEmpty());
}

}  // namespace
}  // namespace qv::shell::test
