/*
 * Checks when focus is taken back from the browser, seen as "reclaimFocus" messages at the fake
 * plugin. Three things can trigger it: a press outside a browser view, focus moving to an editable
 * text field, and the browser gaining focus while such a field holds it. The first two do so only
 * if a shown view's controller has its native focus flag set. The coordinator's state is static
 * and shared by the views, so tests also check that instances, handlers and claimed pointers are
 * gone once the last view is.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "shell/browser_control/webview_focus_coordinator.h"
#include "shell/browser_control/webview_view.h"
#include "toolkit/ui/focus.h"
#include "toolkit/ui/layout.h"
#include "webview_view_fixture.h"

namespace qv::shell::test {
namespace {

using graphics::Offset;
using testing::byType;
using ::testing::IsEmpty;
using ui::PointerDeviceKind;
using ui::PointerEventType;

using Coordinator = WebviewFocusCoordinator;

// Left to right: view A (0..300), view B (300..500, when shown), an editable text field
// (500..650), a focusable plain box (650..800); all 600 tall.
class FocusCoordinationTest : public ViewTest {
 protected:
  std::shared_ptr<WebviewController> second = newController();
  std::shared_ptr<ui::FocusNode> plainNode = std::make_shared<ui::FocusNode>();

  static constexpr Offset kOnA{150, 300};
  static constexpr Offset kOnB{400, 300};
  static constexpr Offset kOnField{575, 300};
  static constexpr Offset kOnPlain{700, 300};

  void SetUp() override {
    initialize(*controller, 7);
    initialize(*second, 8);
  }

  // A view left out keeps its slot as an empty box, so the press points mean the same in each
  // layout; kOnB is empty space unless B is shown. The slots add up to 300 + 200 + 150 + 150 =
  // 800.
  ui::ElementPtr layout(bool withA, bool withB) {
    auto slot = [](double width, ui::ElementPtr child) {
      return ui::make<ui::Box>(width, 600.0, std::move(child));
    };
    return ui::make<ui::HorizontalGroup>(std::vector<ui::ElementPtr>{
        slot(300, withA ? std::make_shared<Webview>(controller) : nullptr),
        slot(200, withB ? std::make_shared<Webview>(second) : nullptr),
        slot(150, ui::make<ui::EditableTextField>("query")),
        slot(150, ui::make<ui::Focusable>(plainNode,
                                          ui::make<ui::ColorBox>(graphics::Color{0xFF336699}))),
    });
  }

  void showViews(bool withA = true, bool withB = false) { show(layout(withA, withB)); }

  void nativeFocus(std::int64_t textureId, bool hasFocus) {
    plugin.sendEvent(textureId, "focus", Value(hasFocus));
    tester.loop().runUntilIdle();
  }

  void press(Offset at, PointerDeviceKind kind = PointerDeviceKind::mouse, std::int64_t id = 1) {
    tester.sendPointer(pointer(PointerEventType::down, id, kind, at, 1));
    tester.sendPointer(pointer(PointerEventType::up, id, kind, at));
  }

  void focusField() {
    tester.state<ui::EditableTextFieldState>(byType<ui::EditableTextField>())
        .focusNode()
        ->requestFocus();
    tester.loop().runUntilIdle();
  }

  void focusPlain() {
    plainNode->requestFocus();
    tester.loop().runUntilIdle();
  }

  // "reclaimFocus" messages since the last call.
  std::size_t reclaims() {
    // The clearing below drops every recorded message, not just these. Calling this and ignoring
    // the result sets the count back to zero before the step under test.
    std::size_t n = plugin.count("reclaimFocus");
    plugin.clearReceived();
    return n;
  }
};

TEST_F(FocusCoordinationTest, APressTakesFocusFromTheBrowserOnlyOutsideTheView) {
  showViews();
  struct Case {
    const char* name;
    Offset at;
    PointerDeviceKind kind;
    bool browserHasFocus;
    std::size_t reclaims;
  };
  const Case cases[] = {
      {"mouse on the texture", kOnA, PointerDeviceKind::mouse, true, 0},
      {"touch on the texture", kOnA, PointerDeviceKind::touch, true, 0},
      {"stylus on the texture", kOnA, PointerDeviceKind::stylus, true, 0},
      {"on the focusable box", kOnPlain, PointerDeviceKind::mouse, true, 1},
      {"on empty space", kOnB, PointerDeviceKind::mouse, true, 1},
      {"touch on empty space", kOnB, PointerDeviceKind::touch, true, 1},
      {"on empty space, browser without focus", kOnB, PointerDeviceKind::mouse, false, 0},
      {"on the focusable box, browser without focus", kOnPlain, PointerDeviceKind::mouse, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag persists between cases, so each sets it anew, and messages recorded up to here are
    // discarded before the press.
    nativeFocus(7, c.browserHasFocus);
    reclaims();
    press(c.at, c.kind, c.kind == PointerDeviceKind::touch ? 3 : 1);
    EXPECT_EQ(reclaims(), c.reclaims);
    // A press on the texture is claimed by its pointer id. No claim may outlast the press, or a
    // later press with that id could be taken for one on the view.
    EXPECT_THAT(Coordinator::_claimed(), IsEmpty());
  }
}

TEST_F(FocusCoordinationTest, BrowserFocusGainedWhileAnEditableFieldHoldsFocusIsTakenBack) {
  showViews();
  struct Case {
    const char* name;
    std::function<void()> focus;
    bool flag;
    std::size_t reclaims;
  };
  const Case cases[] = {
      {"field focused, browser gains", [this] { focusField(); }, true, 1},
      {"field focused, browser loses", [this] { focusField(); }, false, 0},
      {"plain node focused, browser gains", [this] { focusPlain(); }, true, 0},
      {"nothing focused, browser gains", [this] { plainNode->unfocus(); }, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nativeFocus(7, false);
    c.focus();
    reclaims();
    nativeFocus(7, c.flag);
    EXPECT_EQ(reclaims(), c.reclaims);
    // Clears the focus so that a field focused in this case does not carry over into the next.
    if (auto* primary = tester.runtime().focus().primaryFocus()) primary->unfocus();
  }
}

TEST_F(FocusCoordinationTest, TheFlagOfTheEventDecidesNotTheStoredOne) {
  showViews();
  focusField();
  reclaims();
  // Two events in a row: the stored flag is false when the first one is delivered.
  plugin.sendEvent(7, "focus", Value(true));
  plugin.sendEvent(7, "focus", Value(false));
  tester.loop().runUntilIdle();
  // One reclaim, for the true event. Had the stored flag been asked, it would have read false and
  // nothing would have been sent.
  EXPECT_EQ(reclaims(), 1u);
  EXPECT_FALSE(controller->_hasNativeFocus());
}

TEST_F(FocusCoordinationTest, FocusMovingToAnEditableFieldTakesItFromTheBrowser) {
  showViews();
  nativeFocus(7, true);
  reclaims();
  focusPlain();
  EXPECT_EQ(reclaims(), 0u);
  focusField();
  EXPECT_EQ(reclaims(), 1u);
  focusPlain();
  EXPECT_EQ(reclaims(), 0u);

  nativeFocus(7, false);
  focusField();
  EXPECT_EQ(reclaims(), 0u);
}

// The flag stays set after a reclaim until the browser reports losing focus, so the second trigger
// sends again.
TEST_F(FocusCoordinationTest, TappingTheFieldIsTwoTriggersWithOneReclaimEach) {
  showViews();
  nativeFocus(7, true);
  reclaims();
  press(kOnField);  // the field takes focus, then the global handler sees the press
  EXPECT_EQ(reclaims(), 2u);
}

TEST_F(FocusCoordinationTest, WithTwoViewsOneTriggerSendsOneReclaim) {
  showViews(true, true);
  EXPECT_EQ(Coordinator::_instanceCount(), 2u);
  nativeFocus(7, true);
  nativeFocus(8, true);
  reclaims();
  press(kOnPlain);
  // Both controllers have the flag set, yet a trigger sends a single message and not one per view.
  EXPECT_EQ(reclaims(), 1u);
  focusField();
  EXPECT_EQ(reclaims(), 1u);
  press(kOnB);  // on the second texture
  EXPECT_EQ(reclaims(), 0u);

  // Only the second holds focus: it is found all the same.
  nativeFocus(7, false);
  reclaims();
  focusPlain();
  press(kOnPlain);
  EXPECT_EQ(reclaims(), 1u);
}

TEST_F(FocusCoordinationTest, AfterTheLastViewLeavesNothingIsWatchedUntilAViewReturns) {
  showViews();
  EXPECT_TRUE(Coordinator::_handlersInstalled());
  Coordinator::claimPointer(99);  // a down the global handler never saw
  nativeFocus(7, true);
  // Claim 99 has had no press to clear it, so removing the last view must drop it.
  show(layout(false, false));
  EXPECT_FALSE(Coordinator::_handlersInstalled());
  EXPECT_EQ(Coordinator::_instanceCount(), 0u);
  EXPECT_THAT(Coordinator::_claimed(), IsEmpty());

  press(kOnPlain);
  focusField();
  nativeFocus(7, true);
  EXPECT_EQ(reclaims(), 0u);

  showViews();
  EXPECT_TRUE(Coordinator::_handlersInstalled());
  // The controller kept its flag while no view was shown, so the returned view can trigger a
  // reclaim without a new focus event.
  press(kOnPlain);
  EXPECT_EQ(reclaims(), 1u);
}

TEST_F(FocusCoordinationTest, RemovingAViewStopsItsControllersFocusEvents) {
  showViews(true, true);
  focusField();
  show(layout(false, true));
  EXPECT_EQ(Coordinator::_instanceCount(), 1u);
  EXPECT_TRUE(Coordinator::_handlersInstalled());
  nativeFocus(7, true);  // the removed view's controller
  EXPECT_EQ(reclaims(), 0u);
  nativeFocus(8, true);
  EXPECT_EQ(reclaims(), 1u);
}

TEST_F(FocusCoordinationTest, ReclaimIsSentAfterDisposalAndItsFailureIsDropped) {
  showViews();
  nativeFocus(7, true);
  plugin.script("reclaimFocus", testing::Answer::error("no-window"));
  controller->dispose().ignore();
  tester.loop().runUntilIdle();
  // The view is still shown and its controller's flag is still set after disposal, so the press
  // below triggers a reclaim.
  reclaims();
  press(kOnPlain);
  EXPECT_EQ(reclaims(), 1u);
  // The first press met an error answer, the next one meets a channel with no handler. Neither may
  // surface as an unhandled error.
  plugin.stopServing(testing::kFakeWebviewGlobalChannel);
  press(kOnPlain);
  tester.loop().runUntilIdle();
  EXPECT_THAT(unhandled.texts(), IsEmpty());
}

TEST_F(FocusCoordinationTest, APressOnAViewBeforeItsControllerIsInitializedIsNotClaimed) {
  auto fresh = newController();
  show(ui::make<ui::HorizontalGroup>(std::vector<ui::ElementPtr>{
      ui::make<ui::Box>(300.0, 600.0, std::make_shared<Webview>(fresh)),
      ui::make<ui::Box>(300.0, 600.0, std::make_shared<Webview>(controller)),
  }));
  nativeFocus(7, true);
  reclaims();
  // This point lies in the first box, whose controller is not initialized. The press therefore
  // counts as outside a view, and a reclaim goes out because the second controller's browser has
  // focus.
  press({150, 300});
  EXPECT_EQ(reclaims(), 1u);
  EXPECT_THAT(Coordinator::_claimed(), IsEmpty());
}

}  // namespace
}  // namespace qv::shell::test
