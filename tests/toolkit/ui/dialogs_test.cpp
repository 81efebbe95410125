// Dialogs and notices as overlays of the navigator: what they take of the pointer, the
// keyboard and back requests, and how they are laid out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"
#include "support/unhandled_errors.h"
#include "toolkit/testing/tester.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/ui.h"

namespace qv::ui::test {
namespace {

using qv::testing::byText;
using qv::testing::byType;
using qv::testing::Tester;
using ::testing::ElementsAre;

class Overlays : public ::testing::Test {
 protected:
  Overlays() : t(root()) { t.pumpFrame(); }

  ElementPtr root() {
    PointerHandlers handlers;
    handlers.onDown = [this](const PointerEvent&) { log->push_back("home pressed"); };
    return make<ApplicationFrame>(
        "T", std::make_shared<const theme::ThemeData>(theme::lightTheme(0xFF465FFF)),
        std::vector<Locale>{{"en", "US"}}, navigatorKey,
        make<Probe>("home", log,
                    make<PointerListener>(std::move(handlers), Box::unbounded(make<ColorBox>(
                                                                   graphics::Color{0xFFFFFFFF})))));
  }
  NavigatorState& navigator() { return *navigatorKey.stateAs<NavigatorState>(); }

  // A dialog with an input, "Cancel" and "OK" (the default), that logs what happens.
  OverlayId showQuestion() {
    auto id = navigator().showOverlay(
        make<AlertDialog>(
            "Title", "Message",
            std::vector<DialogAction>{{"Cancel", [this] { log->push_back("Cancel"); }},
                                      {"OK", [this] { log->push_back("OK " + text); }}},
            1, [this] { log->push_back("escape"); },
            DialogTextInput{"ab", [this](const std::string& s) { text = s; }}),
        OverlayKind::modal, [this] { log->push_back("back"); });
    t.pumpFrame();
    t.pumpFrame();  // focus is taken after the first frame
    log->clear();
    return id;
  }
  std::string focused() {
    auto* node = t.runtime().focus().primaryFocus();
    if (!node) return "none";
    if (node->context()->findAncestorElement<EditableTextField>()) return "field";
    if (auto* b = node->context()->findAncestorElement<TextButton>()) return b->label;
    return "other";
  }

  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::string text = "ab";
  GlobalKey navigatorKey;
  qv::testing::UnhandledErrors unhandled;
  Tester t;
};

TEST_F(Overlays, AModalDialogTakesPointerKeyboardAndBackUntilRemoved) {
  auto* homeState = &t.state<ProbeState>(byType<Probe>());
  auto id = showQuestion();
  EXPECT_TRUE(navigator().hasModalOverlay());

  // The scrim stops the pointer before the route.
  t.tapAt({5, 5});
  EXPECT_TRUE(log->empty());

  // Focus starts in the input; typing changes it; Tab cycles input, Cancel, OK.
  EXPECT_EQ(focused(), "field");
  t.pressKey(Key::character, 0, "c");
  EXPECT_EQ(text, "abc");
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    t.pressKey(Key::tab);
    order.push_back(focused());
  }
  EXPECT_THAT(order, ElementsAre("Cancel", "OK", "field"));
  t.pressKey(Key::tab, kShiftModifier);
  EXPECT_EQ(focused(), "OK");

  // Enter presses the focused action; from the input, the default one. Escape and back go to
  // the dialog's owner; none of these reach the application.
  t.pressKey(Key::tab, kShiftModifier);
  t.pressKey(Key::enter);
  t.pressKey(Key::tab, kShiftModifier);
  t.pressKey(Key::enter);
  t.pressKey(Key::escape);
  t.back();
  EXPECT_THAT(*log, ElementsAre("Cancel", "OK abc", "escape", "back"));
  EXPECT_TRUE(t.host().platformRequests.size() == 1);  // only the title

  // Taken away: the route is the same state, and gets the pointer again.
  navigator().removeOverlay(id);
  t.pumpFrame();
  EXPECT_FALSE(t.exists(byType<AlertDialog>()));
  EXPECT_EQ(focused(), "none");
  EXPECT_EQ(&t.state<ProbeState>(byType<Probe>()), homeState);
  log->clear();
  t.tapAt({5, 5});
  EXPECT_THAT(*log, ElementsAre("home pressed"));
  t.back();
  EXPECT_EQ(t.host().platformRequests.size(), 2u);  // now back leaves the application
}

TEST_F(Overlays, ADialogIsAsWideAsTheStyleAllowsInTheWindow) {
  const auto style = theme::dialogStyle(theme::lightTheme(0xFF465FFF));
  const std::pair<double, double> cases[] = {{800, 560}, {500, 452}, {300, 252}};
  for (auto [window, width] : cases) {
    t.setWindowSize({window, 600});
    auto id = showQuestion();
    auto rect = t.rectOf(byType<AlertDialog>());
    EXPECT_DOUBLE_EQ(rect.width, width) << window;
    EXPECT_DOUBLE_EQ(rect.left, (window - width) / 2) << window;
    // The title at the start of the padding, the actions at the end, OK last.
    auto title = t.rectOf(byText("Title"));
    EXPECT_DOUBLE_EQ(title.left, rect.left + style.padding);
    auto buttons = t.findAll(byType<TextButton>());
    ASSERT_EQ(buttons.size(), 2u);
    auto ok = *buttons[1]->box();
    EXPECT_EQ(static_cast<const TextButton&>(*buttons[1]->element()).label, "OK");
    EXPECT_LT(buttons[0]->box()->position.x, ok.position.x);
    EXPECT_NEAR(ok.position.x + ok.size.width, rect.left + rect.width - style.padding, 0.01);
    navigator().removeOverlay(id);
    t.pumpFrame();
  }
  // The scrim and the container are the theme's.
  showQuestion();
  auto fills = t.ops<graphics::FillRect>();
  EXPECT_TRUE(std::any_of(fills.begin(), fills.end(),
                          [&](const auto& f) { return f.color.argb == style.scrim.argb; }));
  auto rounded = t.ops<graphics::FillRoundedRect>();
  EXPECT_TRUE(std::any_of(rounded.begin(), rounded.end(), [&](const auto& f) {
    return f.color.argb == style.container.argb && f.radius == style.cornerRadius;
  }));
}

TEST_F(Overlays, ARowActionSitsAboveTheOthersAndTakesItsTurnInTheTabOrder) {
  t.setWindowSize({800, 600});
  navigator().showOverlay(
      make<AlertDialog>(
          "Title", "Message", std::vector<DialogAction>{{"OK", [this] { log->push_back("OK"); }}},
          0, [this] { log->push_back("escape"); }, std::nullopt,
          DialogAction{"A long action of its own", [this] { log->push_back("row action"); }}),
      OverlayKind::modal, [this] { log->push_back("back"); });
  t.pumpFrame();
  t.pumpFrame();
  log->clear();
  const auto buttons = t.findAll(byType<TextButton>());
  ASSERT_EQ(buttons.size(), 2u);
  const auto row = t.rectOf(byText("A long action of its own"));
  const auto ok = t.rectOf(byText("OK"));
  EXPECT_LT(row.top + row.height, ok.top + 0.01) << "above the actions";
  EXPECT_NEAR(buttons[0]->box()->position.x + buttons[0]->box()->size.width,
              buttons[1]->box()->position.x + buttons[1]->box()->size.width, 0.01)
      << "at the end, like them";
  EXPECT_EQ(focused(), "OK") << "the default action keeps the first focus";
  t.pressKey(Key::tab);
  EXPECT_EQ(focused(), "A long action of its own");
  t.pressKey(Key::enter);
  t.tap(byText("A long action of its own"));
  EXPECT_THAT(*log, ElementsAre("row action", "row action"));
}

TEST_F(Overlays, ANoticeTakesOnlyItsOwnPointersAndClosesWithItsButton) {
  auto id = std::make_shared<OverlayId>(0);
  *id = navigator().showOverlay(make<Notice>("Saved",
                                             [this, id] {
                                               log->push_back("close");
                                               navigator().removeOverlay(*id);
                                             }),
                                OverlayKind::passive);
  t.pumpFrame();
  log->clear();
  const auto style = theme::noticeStyle(theme::lightTheme(0xFF465FFF));
  auto text = t.rectOf(byText("Saved"));
  EXPECT_NEAR(text.top + text.height / 2, 600 - style.margin - style.minHeight / 2, 0.01);
  EXPECT_DOUBLE_EQ(text.left, (800 - style.maxWidth) / 2 + style.paddingStart);
  t.tapAt({5, 5});
  EXPECT_THAT(*log, ElementsAre("home pressed"));
  EXPECT_FALSE(navigator().hasModalOverlay());
  // The notice's own box keeps the pointer, between its text and its button too.
  log->clear();
  t.tapAt({text.left + 300, text.top + text.height / 2});
  EXPECT_TRUE(log->empty());
  log->clear();
  t.tap(byType<IconGlyph>());
  t.pumpFrame();
  EXPECT_THAT(*log, ElementsAre("close"));
  EXPECT_FALSE(t.exists(byType<Notice>()));
}

}  // namespace
}  // namespace qv::ui::test
