/*
 * Synthetic pointer events are sent through a Tester that holds a small element tree, and the
 * results are compared with exact sequences. Listeners, cursor regions and global handlers append
 * strings to a log, so the order of its entries is the order of delivery. The positions in those
 * strings are local to each listener, which is why the expected numbers depend on the layout in an
 * 800 by 600 window. Each test pumps a frame before it sends input, because listeners are found by
 * where layout has put them. The last test applies the same pattern to size changes instead of
 * pointers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"
#include "toolkit/testing/tester.h"
#include "toolkit/ui/ui.h"

namespace qv::ui::test {
namespace {

using graphics::Color;
using graphics::MouseCursor;
using graphics::Offset;
using qv::testing::byType;
using qv::testing::Tester;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string typeName(PointerEventType type) {
  // Indexed by the enumerator's numeric value, so the names must stay in the declaration order of
  // PointerEventType and the value must lie in 0 to 8. An enumerator added in the middle needs its
  // name at the same place here.
  static const char* names[] = {"down",         "move",          "up",
                                "hover",        "cancel",        "signal",
                                "panZoomStart", "panZoomUpdate", "panZoomEnd"};
  return names[static_cast<int>(type)];
}

// A listener that logs "name type (x,y)" with the local position of every event.
ElementPtr listener(const std::string& name, Log& log, ElementPtr child) {
  // The name is copied but the log is held by reference, so the log must outlive the element tree.
  // Coordinates are cut toward zero by int(), so 10.7 is logged as 10.
  auto record = [name, &log](const PointerEvent& e) {
    log.push_back(name + " " + typeName(e.type) + " (" + std::to_string(int(e.localPosition.x)) +
                  "," + std::to_string(int(e.localPosition.y)) + ")");
  };
  // One callback fills all nine slots, so the logged type comes from the event itself and not from
  // the slot that was called.
  PointerHandlers h{record, record, record, record, record, record, record, record, record};
  return make<PointerListener>(std::move(h), std::move(child));
}

// In the 800 by 600 window a side of 100 covers x 350 to 450 and y 250 to 350. The local positions
// expected below are window positions less that corner.
ElementPtr square(double side, ElementPtr child) {
  return make<Centered>(make<Box>(side, side, std::move(child)));
}

// Events with the same id belong to one pointer, so a down, its moves and its up must share it.
// The default of 1 does this for simple drags, and a test passes another id to start a separate
// pointer.
PointerEvent pointer(PointerEventType type, Offset at, std::int64_t id = 1,
                     PointerDeviceKind kind = PointerDeviceKind::mouse) {
  PointerEvent e;
  e.type = type;
  e.position = at;
  e.pointer = id;
  e.kind = kind;
  // A down or a move carries a held primary button and the other types carry none. That makes a
  // move a drag, while hover stands for motion with nothing pressed.
  e.buttons = type == PointerEventType::down || type == PointerEventType::move ? kPrimaryButton : 0;
  return e;
}

// An 800 by 600 window: a full-window listener "page" under a 100 by 100 listener "overlay"
// in the centre, which holds a nested listener "inner" (its top-left 50 by 50 quarter).
class PointerDelivery : public ::testing::Test {
 protected:
  PointerDelivery()
      : t(make<Layers>(std::vector<ElementPtr>{
            listener("page", log, make<ColorBox>(Color{0xFFFFFFFF})),
            square(100,
                   listener("overlay", log,
                            make<Layers>(std::vector<ElementPtr>{
                                make<ColorBox>(Color{0xFF000000}),
                                make<Padded>(graphics::Insets{0, 0, 50, 50},
                                             listener("inner", log,
                                                      make<ColorBox>(Color{0xFF0000FF})))})))})) {
    // The first layout gives the listeners their places, without which the first event of a test
    // would have nothing to hit.
    t.pumpFrame();
    // Logged without a position, so these entries are easy to tell from those of the listeners.
    // The handler captures this fixture and stays registered for the life of the runtime.
    t.runtime().addGlobalPointerHandler(
        [this](const PointerEvent& e) { log.push_back("global " + typeName(e.type)); });
  }
  // Must stay declared before t: the initialiser of t hands references to this log to the
  // listeners, and reverse destruction keeps the log alive until the tree is gone.
  Log log;
  Tester t;
};

// The point (360,260) is (10,10) from the corner at (350,250) which overlay and inner share, so
// both log the same position. The point (420,320) is (70,70) in the overlay, beyond the 50 by 50
// inner listener, so only the overlay gets it.
TEST_F(PointerDelivery, TopmostDeepestFirstThenGlobalHandlers) {
  t.sendPointer(pointer(PointerEventType::down, {360, 260}));
  EXPECT_THAT(log, ElementsAre("inner down (10,10)", "overlay down (10,10)", "global down"))
      << "the overlay hides the page; the page's listener is not hit";
  log.clear();
  t.sendPointer(pointer(PointerEventType::up, {360, 260}));
  t.sendPointer(pointer(PointerEventType::down, {420, 320}, 2));
  EXPECT_THAT(log, ElementsAre("inner up (10,10)", "overlay up (10,10)", "global up",
                               "overlay down (70,70)", "global down"));
  log.clear();
  t.sendPointer(pointer(PointerEventType::down, {5, 5}, 3));
  EXPECT_THAT(log, ElementsAre("page down (5,5)", "global down"));
}

// The down fixes the targets until the up. The move to (10,20) lies over the page, yet inner and
// overlay receive it at 10 - 350 = -340 and 20 - 250 = -230. The hover after the up is hit-tested
// afresh and finds the page.
TEST_F(PointerDelivery, DragGoesToTheListenersOfTheDownHoverToThoseUnderThePointer) {
  t.sendPointer(pointer(PointerEventType::down, {360, 260}));
  t.sendPointer(pointer(PointerEventType::move, {10, 20}));
  t.sendPointer(pointer(PointerEventType::up, {10, 20}));
  t.sendPointer(pointer(PointerEventType::hover, {10, 20}));
  EXPECT_THAT(log, ElementsAre("inner down (10,10)", "overlay down (10,10)", "global down",
                               "inner move (-340,-230)", "overlay move (-340,-230)", "global move",
                               "inner up (-340,-230)", "overlay up (-340,-230)", "global up",
                               "page hover (10,20)", "global hover"));
}

TEST_F(PointerDelivery, CancelEndsTheDragAndPanZoomFollowsItsStart) {
  t.sendPointer(pointer(PointerEventType::down, {5, 5}));
  t.sendPointer(pointer(PointerEventType::cancel, {5, 5}));
  // The cancel has already released pointer 1 from its listeners, so this move reaches the global
  // handler alone.
  t.sendPointer(pointer(PointerEventType::move, {5, 5}));
  t.sendPointer(
      pointer(PointerEventType::panZoomStart, {420, 320}, 7, PointerDeviceKind::trackpad));
  // The gesture began over the overlay and stays with it, so (5,5) is reported as 5 - 350 = -345
  // and 5 - 250 = -245.
  t.sendPointer(pointer(PointerEventType::panZoomUpdate, {5, 5}, 7, PointerDeviceKind::trackpad));
  t.sendPointer(pointer(PointerEventType::panZoomEnd, {5, 5}, 7, PointerDeviceKind::trackpad));
  // A signal belongs to no drag or gesture and goes to whatever lies under its own position, here
  // the page.
  t.sendPointer(pointer(PointerEventType::signal, {5, 5}));
  EXPECT_THAT(log, ElementsAre("page down (5,5)", "global down", "page cancel (5,5)",
                               "global cancel", "global move", "overlay panZoomStart (70,70)",
                               "global panZoomStart", "overlay panZoomUpdate (-345,-245)",
                               "global panZoomUpdate", "overlay panZoomEnd (-345,-245)",
                               "global panZoomEnd", "page signal (5,5)", "global signal"));
}

// Two identical hovers are sent with the removal between them, so exactly one entry shows both
// that the handler worked and that its id took it out.
TEST_F(PointerDelivery, ARemovedGlobalHandlerSeesNothing) {
  Log other;
  auto id = t.runtime().addGlobalPointerHandler([&](const PointerEvent&) { other.push_back("x"); });
  t.sendPointer(pointer(PointerEventType::hover, {1, 1}));
  t.runtime().removeGlobalPointerHandler(id);
  t.sendPointer(pointer(PointerEventType::hover, {1, 1}));
  EXPECT_EQ(other.size(), 1u);
}

TEST(PointerDeliveryAfterRemoval, TheListenerOfARemovedElementGetsNoUp) {
  Log log;
  Tester t(make<Slot>(listener("a", log, make<ColorBox>(Color{}))));
  t.pumpFrame();
  t.sendPointer(pointer(PointerEventType::down, {1, 1}));
  // The listener is replaced between down and up. The swap takes effect in the frame pumped next,
  // and the up at the same point must then not be delivered to the listener recorded at the down.
  t.state<SlotState>(byType<Slot>()).put(make<ColorBox>(Color{}));
  t.pumpFrame();
  t.sendPointer(pointer(PointerEventType::up, {1, 1}));
  EXPECT_THAT(log, ElementsAre("a down (1,1)"));
}

// A region whose cursor the test can change by rebuilding.
ElementPtr region(MouseCursor cursor, Log* log = nullptr, const std::string& name = {},
                  ElementPtr child = make<ColorBox>(Color{0xFF808080})) {
  // Both stay empty when no log is given, which lets a test make a region for its cursor alone.
  // With a log, the callbacks keep the pointer, so the log must outlive the region.
  std::function<void()> enter, exit;
  if (log) {
    enter = [log, name] { log->push_back(name + " enter"); };
    exit = [log, name] { log->push_back(name + " exit"); };
  }
  return make<CursorRegion>(cursor, std::move(child), enter, exit);
}

// The button covers (350,250) to (450,350) and the dot (395,295) to (405,305), so the four points
// hit page, button, dot and page again.
TEST(Cursor, TheTopmostRegionUnderTheMouseWins) {
  Log log;
  Tester t(make<Slot>(make<Layers>(std::vector<ElementPtr>{
      region(MouseCursor::text, &log, "page"),
      square(100, region(MouseCursor::click, &log, "button",
                         make<Layers>(std::vector<ElementPtr>{
                             make<ColorBox>(Color{0xFF0000FF}),
                             make<Centered>(make<Box>(
                                 10.0, 10.0, region(MouseCursor::precise, &log, "dot")))})))})));
  t.pumpFrame();
  EXPECT_EQ(t.host().cursor, MouseCursor::basic);
  EXPECT_THAT(t.host().cursorChanges, IsEmpty()) << "no mouse seen yet";

  struct Case {
    Offset at;
    MouseCursor shown;
  };
  for (auto [at, shown] :
       {Case{{10, 10}, MouseCursor::text}, Case{{360, 260}, MouseCursor::click},
        Case{{400, 300}, MouseCursor::precise}, Case{{10, 10}, MouseCursor::text}}) {
    t.hoverAt(at);
    EXPECT_EQ(t.host().cursor, shown) << at.x << "," << at.y;
  }
  // The button hides the page in the layer below, so moving onto it exits the page. The dot is
  // nested in the button, so the button stays entered until the pointer leaves both, and the inner
  // region exits first.
  EXPECT_THAT(log, ElementsAre("page enter", "page exit", "button enter", "dot enter", "dot exit",
                               "button exit", "page enter"));
  // The four changes are basic to text, click, precise and back to text.
  EXPECT_EQ(t.host().cursorChanges.size(), 4u) << "set only when it changes";

  // A rebuild that changes the region under a still mouse changes the cursor at the frame.
  t.state<SlotState>(byType<Slot>()).put(region(MouseCursor::grab));
  t.pumpFrame();
  EXPECT_EQ(t.host().cursor, MouseCursor::grab);
}

TEST(Cursor, WithNoRegionUnderTheMouseItIsTheBasicArrow) {
  Tester t(make<Layers>(std::vector<ElementPtr>{square(10, region(MouseCursor::text))}));
  t.pumpFrame();
  t.hoverAt({400, 300});
  EXPECT_EQ(t.host().cursor, MouseCursor::text);
  t.hoverAt({1, 1});
  EXPECT_EQ(t.host().cursor, MouseCursor::basic);
  // The touch lands inside the text region while the mouse rests at (1,1), so a cursor that
  // followed the touch would turn to text here.
  auto touch = pointer(PointerEventType::down, {400, 300}, 5, PointerDeviceKind::touch);
  t.sendPointer(touch);
  EXPECT_EQ(t.host().cursor, MouseCursor::basic) << "touches do not move the mouse";
}

TEST(SizeWatcher, NotifiesAfterALayoutThatChangedTheSizeOnly) {
  std::vector<graphics::Size> seen;
  bool outerSaw = false;
  Tester t(
      make<SizeWatcher>([&](graphics::Size) { outerSaw = true; },
                        make<Padded>(graphics::Insets::all(10),
                                     make<SizeWatcher>([&](graphics::Size s) { seen.push_back(s); },
                                                       make<ColorBox>(Color{})))));
  t.pumpFrame();
  EXPECT_THAT(seen, IsEmpty()) << "not at the first layout";
  // The padding takes 10 from each edge, so a window of 1024 by 600 gives the inner watcher 1004
  // by 580.
  t.setWindowSize({1024, 600});
  t.pumpFrame();
  // A new pixel ratio leaves the logical size as it was, so this frame must add no entry to seen.
  t.setDevicePixelRatio(2);
  t.pumpFrame();
  t.setWindowSize({1024, 700});
  t.pumpFrame();
  EXPECT_THAT(seen, ElementsAre(graphics::Size{1004, 580}, graphics::Size{1004, 680}));
  EXPECT_TRUE(outerSaw) << "the outer watcher has its own notifications";
}

}  // namespace
}  // namespace qv::ui::test
