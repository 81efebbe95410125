/*
 * Checks how keys and taps move the focus, edit text and press buttons, and how back requests and
 * the application frame reach the host. The Focus fixture lays out a field, a button and a second
 * field, and records what the focus manager's listener reports. Keys act on the focus at once,
 * while drawn results such as the caret and the focus ring need a pumped frame before they are
 * read. The navigator and application tests build their own trees and inspect the platform
 * requests that the tester's host has collected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"
#include "support/unhandled_errors.h"
#include "toolkit/testing/tester.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/ui.h"

namespace qv::ui::test {
namespace {

using graphics::Color;
using qv::testing::byText;
using qv::testing::byType;
using qv::testing::Tester;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The question the focus coordinator asks: does an ancestor of the focus holder, the holder
// itself excluded, keep an editable text?
bool editableTextHasFocus(const FocusManager& focus) {
  // With nothing focused both pointers are null and the result is false. Attachment is checked
  // before walking up, so a holder that has left the tree is not searched.
  auto* node = focus.primaryFocus();
  auto* holder = node ? node->context() : nullptr;
  return holder && holder->isAttached() && holder->findAncestorElement<EditableTextField>();
}

ElementPtr column(std::vector<ElementPtr> children) {
  return make<Centered>(make<VerticalGroup>(std::move(children)));
}

// The tree sits in a Slot so that a test can take the focusable elements away. The listener is
// added after the first frame, so changes starts empty and holds only what the test causes.
class Focus : public ::testing::Test {
 protected:
  Focus()
      : t(make<Slot>(column({make<EditableTextField>("hé"),
                             make<FilledButton>(icons::refresh, "Retry", [this] { ++presses; }),
                             make<EditableTextField>()}))) {
    t.pumpFrame();
    t.runtime().focus().addListener([this] {
      auto* p = t.runtime().focus().primaryFocus();
      // The null case must come first, since the later branches look at the node's context.
      changes.push_back(!p                                                  ? "none"
                        : p->context()->findAncestorElement<FilledButton>() ? "button"
                        : editableTextHasFocus(t.runtime().focus())         ? "text field"
                                                                            : "other");
    });
  }
  // Looks the states up in the current tree at each call: index 0 is the field before the button,
  // 1 the one after it. The pointers are not owned, so they should not be kept across a change of
  // the tree.
  std::vector<EditableTextFieldState*> fields() {
    std::vector<EditableTextFieldState*> out;
    for (auto* c : t.findAll(byType<EditableTextField>())) {
      out.push_back(static_cast<EditableTextFieldState*>(c->state()));
    }
    return out;
  }
  // Declared before the tester, which tells the listener of the tree's removal.
  int presses = 0;
  std::vector<std::string> changes;
  Tester t;
};

// Three tabs visit the first field, the button and the second field; the fourth wraps to the first
// field, and Shift+Tab wraps back to the second. That makes five changes for five keys.
TEST_F(Focus, TabAndShiftTabMoveInTreeOrderAndTheListenerHearsEveryChange) {
  EXPECT_EQ(t.runtime().focus().primaryFocus(), nullptr);
  t.pressKey(Key::tab);
  t.pressKey(Key::tab);
  t.pressKey(Key::tab);
  t.pressKey(Key::tab);
  t.pressKey(Key::tab, kShiftModifier);
  EXPECT_THAT(changes,
              ElementsAre("text field", "button", "text field", "text field", "text field"));
  EXPECT_TRUE(fields()[1]->focusNode()->hasPrimaryFocus()) << "wrapped to the first, then back";
}

TEST_F(Focus, PressingAFieldFocusesItAndTypingEditsIt) {
  t.tap(byText("hé"));
  ASSERT_TRUE(fields()[0]->focusNode()->hasPrimaryFocus());
  EXPECT_TRUE(editableTextHasFocus(t.runtime().focus()));
  // The caret is after the last character. Backspace removes the whole é, leaving "h"; typing
  // gives "hy!"; Left steps before the "!", and ø goes in there to make "hyø!".
  t.pressKey(Key::backspace);
  t.pressKey(Key::character, 0, "y!");
  t.pressKey(Key::left);
  t.pressKey(Key::character, 0, "ø");
  EXPECT_EQ(fields()[0]->text(), "hyø!");
  // The state's text is already new, but it is drawn only with the next frame.
  t.pumpFrame();
  EXPECT_TRUE(t.exists(byText("hyø!")));
}

TEST_F(Focus, AFocusedFieldShowsItsCaretWhereTheNextTextGoes) {
  // Carets are recognised by their width alone among the filled rectangles, so no other fill in
  // this tree may be as narrow.
  auto carets = [&] {
    std::vector<graphics::Rect> out;
    for (const auto& fill : t.ops<graphics::FillRect>()) {
      if (fill.rect.width == TextCaret::kWidth) out.push_back(fill.rect);
    }
    return out;
  };
  // Where the field's text is drawn now, and half its font size: the test measurer's advance
  // per code point.
  auto drawn = [&](const std::string& text) {
    for (const auto& op : t.ops<graphics::DrawText>()) {
      if (op.text == text) return std::make_pair(op.box, op.style.size / 2);
    }
    // A fatal assertion would need a function returning void, so this records the failure and
    // returns an empty box.
    ADD_FAILURE() << "no text " << text;
    return std::make_pair(graphics::Rect{}, 0.0);
  };
  t.pumpFrame();
  EXPECT_THAT(carets(), IsEmpty());
  t.tap(byText("hé"));
  t.pumpFrame();
  auto [box, advance] = drawn("hé");
  ASSERT_EQ(carets().size(), 1u);
  // "hé" is two code points but three bytes, so an offset counted in bytes would give 3 advances
  // here.
  EXPECT_DOUBLE_EQ(carets()[0].left, box.left + 2 * advance) << "after the last code point";
  EXPECT_EQ(carets()[0].top, box.top);

  t.pressKey(Key::left);
  t.pumpFrame();
  // The box is read again after each redraw, because the drawn text may have moved; the advance
  // stays the same.
  box = drawn("hé").first;
  ASSERT_EQ(carets().size(), 1u);
  EXPECT_DOUBLE_EQ(carets()[0].left, box.left + advance) << "before the two-byte é";
  // Home puts the caret at 0, so the typed x moves it to 1, one advance from the left.
  t.pressKey(Key::home);
  t.pressKey(Key::character, 0, "x");
  t.pumpFrame();
  box = drawn("xhé").first;
  ASSERT_EQ(carets().size(), 1u);
  EXPECT_DOUBLE_EQ(carets()[0].left, box.left + advance) << "after the typed x";

  t.pressKey(Key::tab);
  t.pumpFrame();
  EXPECT_THAT(carets(), IsEmpty()) << "the field without focus shows none";
}

TEST_F(Focus, AButtonIsNotAnEditableTextAndEnterOrSpacePressIt) {
  // The first tab reaches the field and the second the button.
  t.pressKey(Key::tab);
  t.pressKey(Key::tab);
  EXPECT_FALSE(editableTextHasFocus(t.runtime().focus()));
  t.pressKey(Key::enter);
  t.pressKey(Key::space);
  EXPECT_EQ(presses, 2);
  // Neither the button nor anything above it uses Escape, so sendKey returns false.
  EXPECT_FALSE(t.sendKey({KeyEventType::down, Key::escape, 0, {}})) << "unused keys say so";
  t.tap(byType<FilledButton>());
  EXPECT_EQ(presses, 3);
}

TEST_F(Focus, TheButtonWithTheKeyboardIsRingedOutsideItsEdgeAndOnlyThen) {
  EXPECT_THAT(t.ops<graphics::StrokeRoundedRect>(), IsEmpty());
  t.pressKey(Key::tab);
  t.pressKey(Key::tab);
  t.pumpFrame();
  const auto rings = t.ops<graphics::StrokeRoundedRect>();
  ASSERT_EQ(rings.size(), 1u);
  const graphics::Rect button = t.rectOf(byType<FilledButton>());
  // A gap of 2 and a ring of 3 make 5 on each side, so the rectangle starts 5 earlier and is 10
  // larger in both directions.
  EXPECT_EQ(rings[0].rect, (graphics::Rect{button.left - 5, button.top - 5, button.width + 10,
                                           button.height + 10}))
      << "3 wide, 2 away";
  EXPECT_DOUBLE_EQ(rings[0].width, 3);
  // Moves on to the second field, which draws no such ring.
  t.pressKey(Key::tab);
  t.pumpFrame();
  EXPECT_THAT(t.ops<graphics::StrokeRoundedRect>(), IsEmpty()) << "gone with the focus";
}

TEST_F(Focus, RemovingTheHolderClearsFocusAndTellsTheListener) {
  fields()[1]->focusNode()->requestFocus();
  // The column stays but loses its children, so the focused field is removed by an ordinary
  // rebuild in the next frame.
  t.state<SlotState>(byType<Slot>()).put(column({}));
  t.pumpFrame();
  EXPECT_EQ(t.runtime().focus().primaryFocus(), nullptr);
  EXPECT_THAT(changes, ElementsAre("text field", "none"));
}

TEST(FocusNode, OutsideTheTreeItCannotTakeFocus) {
  Tester t(make<ColorBox>(Color{}));
  t.pumpFrame();
  FocusNode loose;
  int changes = 0;
  t.runtime().focus().addListener([&] { ++changes; });
  loose.requestFocus();
  EXPECT_FALSE(loose.hasPrimaryFocus());
  // The tree holds nothing focusable, so there is nowhere to move and the call reports false. The
  // listener must stay silent as well.
  EXPECT_FALSE(t.runtime().focus().moveFocus(FocusDirection::next));
  EXPECT_EQ(changes, 0);
}

// A screen whose route refuses pops and counts what it is told.
ElementPtr refusingScreen(std::vector<bool>& told, PopPolicy policy = PopPolicy::refuse) {
  return make<BackInterceptor>(
      policy, [&told](bool didPop) { told.push_back(didPop); }, make<ColorBox>(Color{}));
}

bool isLeave(const PlatformRequest& r) {
  return std::holds_alternative<LeaveApplication>(r);
}

TEST(Navigator, ARefusedPopIsReportedAndNothingLeaves) {
  std::vector<bool> told;
  GlobalKey navigatorKey;
  Tester t(make<Navigator>(navigatorKey, refusingScreen(told)));
  t.pumpFrame();
  ASSERT_TRUE(navigatorKey.stateAs<NavigatorState>());
  t.back();
  t.back();
  // One report of false for each back request, since neither pop took place.
  EXPECT_THAT(told, ElementsAre(false, false));
  EXPECT_THAT(t.host().platformRequests, IsEmpty());
}

TEST(Navigator, WithoutRefusalABackRequestLeavesTheApplication) {
  std::vector<bool> told;
  Tester t(make<Navigator>(GlobalKey(), refusingScreen(told, PopPolicy::allow)));
  t.pumpFrame();
  t.back();
  // This tree has a bare Navigator and no ApplicationFrame, so no title request comes first and
  // leaving is the only one.
  ASSERT_EQ(t.host().platformRequests.size(), 1u);
  EXPECT_TRUE(isLeave(t.host().platformRequests[0]));
}

TEST(Navigator, LeavingCompletesAfterTheHostHandledIt) {
  Tester t(make<ColorBox>(Color{}));
  // The request reaches the host during the call, without a frame; the continuation below is run
  // by the event loop.
  auto pending = leaveApplication();
  ASSERT_EQ(t.host().platformRequests.size(), 1u);
  EXPECT_TRUE(isLeave(t.host().platformRequests[0]));
  bool done = false;
  pending.then([&] { done = true; });
  t.loop().runUntilIdle();
  EXPECT_TRUE(done);
}

TEST(ApplicationFrame, ReportsTheTitleProvidesTheThemeAndShowsHome) {
  auto theme = std::make_shared<const theme::ThemeData>(theme::lightTheme(0xFF465FFF));
  GlobalKey navigatorKey;
  // Set when home is built. Comparing addresses later shows that the tree hands out the very theme
  // object it was given, not a copy.
  const theme::ThemeData* seen = nullptr;
  auto home = make<BuildFunction>([&](BuildScope& c) {
    seen = &c.theme();
    // A page without content draws only its background, which is why exactly one fill is expected
    // below.
    return make<PageFrame>(nullptr);
  });
  Tester t(make<ApplicationFrame>("Quorvane", theme, std::vector<Locale>{{"en", "US"}},
                                  navigatorKey, home));
  // Sent before the first frame, so it takes index 0 and the title, reported during that frame,
  // takes index 1.
  sendPlatformRequest(SetSystemUiMode{SystemUiMode::edgeToEdge}).ignore();
  t.pumpFrame();
  ASSERT_EQ(t.host().platformRequests.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<SetSystemUiMode>(t.host().platformRequests[0]))
      << "requests can be sent before the first frame";
  auto* title = std::get_if<SetApplicationTitle>(&t.host().platformRequests[1]);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->title, "Quorvane");
  EXPECT_EQ(seen, theme.get());
  EXPECT_TRUE(navigatorKey.stateAs<NavigatorState>());
  auto fills = t.ops<graphics::FillRect>();
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, theme->colors.surface) << "a page frame's default background";
}

}  // namespace
}  // namespace qv::ui::test
