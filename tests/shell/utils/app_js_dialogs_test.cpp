// Pages' dialogs and the download notice in the app's navigator: what the user sees and
// what the answer is.

#include <gtest/gtest.h>

#include <optional>

#include "shell/utils/app_js_dialogs.h"
#include "shell/utils/download_notice.h"
#include "support/unhandled_errors.h"
#include "toolkit/testing/tester.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/ui.h"

namespace qv::shell {
namespace {

using qv::testing::byText;
using qv::testing::byType;
using qv::testing::Tester;

// Hosts an application frame under appNavigatorKey in a tester. The tests give showPageDialog and
// showDownloadNotice no navigator, so this frame is what lets them show anything; with the root
// removed, showPageDialog returns null.
class PageDialogs : public ::testing::Test {
 protected:
  PageDialogs()
      : t(ui::make<ui::ApplicationFrame>(
            "T", std::make_shared<const theme::ThemeData>(theme::lightTheme(0xFF465FFF)),
            std::vector<ui::Locale>{{"en", "US"}}, appNavigatorKey(), ui::Box::unbounded())) {
    t.pumpFrame();
  }

  // Clears the previous answer first, so one test can ask several times and an old answer is not
  // mistaken for a new one. The callback fails the test if a dialog answers twice. Keep the
  // returned handle for as long as the dialog should stay up: destroying it takes the dialog away
  // without an answer.
  std::unique_ptr<ShownPageDialog> show(PageDialog dialog) {
    answer.reset();
    auto shown = showPageDialog(dialog, [this](const PageDialogAnswer& a) {
      EXPECT_FALSE(answer) << "answered twice";
      answer = a;
    });
    t.pumpFrame();
    t.pumpFrame();
    return shown;
  }

  // Declared before the tester, so it is built first and destroyed last and is in place for the
  // tester's whole life.
  qv::testing::UnhandledErrors unhandled;
  Tester t;
  // Empty means that no answer came, which is different from an answer of cancelled.
  std::optional<PageDialogAnswer> answer;
};

TEST_F(PageDialogs, TheUsersChoiceIsTheAnswer) {
  struct Case {
    PageDialog dialog;
    std::function<void(Tester&)> user;
    PageDialogChoice choice;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{PageDialogKind::confirm, "https://a.test", "Sure?", ""},
       [](Tester& t) { t.tap(byText("OK")); },
       PageDialogChoice::accepted,
       ""},
      {{PageDialogKind::confirm, "https://a.test", "Sure?", ""},
       [](Tester& t) { t.tap(byText("Cancel")); },
       PageDialogChoice::cancelled,
       ""},
      {{PageDialogKind::confirm, "https://a.test", "Sure?", ""},
       [](Tester& t) { t.pressKey(ui::Key::enter); },
       PageDialogChoice::accepted,
       ""},
      {{PageDialogKind::confirm, "https://a.test", "Sure?", ""},
       [](Tester& t) { t.pressKey(ui::Key::escape); },
       PageDialogChoice::cancelled,
       ""},
      {{PageDialogKind::alert, "https://a.test", "Saved", ""},
       [](Tester& t) { t.back(); },
       PageDialogChoice::cancelled,
       ""},
      {{PageDialogKind::prompt, "https://a.test", "Name?", "An"},
       [](Tester& t) {
         // The field starts with the default "An" and the typed "n" makes it "Ann", so typing adds
         // to the end of the default instead of replacing it.
         t.pressKey(ui::Key::character, 0, "n");
         t.pressKey(ui::Key::enter);
       },
       PageDialogChoice::accepted,
       "Ann"},
      {{PageDialogKind::prompt, "https://a.test", "Name?", "An"},
       [](Tester& t) { t.tap(byText("OK")); },
       PageDialogChoice::accepted,
       "An"},
      {{PageDialogKind::prompt, "https://a.test", "Name?", "An"},
       [](Tester& t) {
         // The field has been changed, but a cancelled prompt must give back empty text, neither
         // the typed text nor the default.
         t.pressKey(ui::Key::character, 0, "x");
         t.tap(byText("Cancel"));
       },
       PageDialogChoice::cancelled,
       ""},
      {{PageDialogKind::leavePage, "https://a.test", "ignored", ""},
       [](Tester& t) { t.tap(byText("Leave")); },
       PageDialogChoice::accepted,
       ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // The handle lives until the end of the round, so the dialog's absence checked below comes
    // from the user's action and not from the handle's destruction. The rounds share one tester,
    // so a dialog left open would also be in the way of the next case.
    auto shown = show(c.dialog);
    ASSERT_TRUE(shown);
    const auto texts = pageDialogTexts(c.dialog);
    EXPECT_TRUE(t.exists(byText(texts.title))) << i;
    c.user(t);
    t.pumpFrame();
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->choice, c.choice) << i;
    EXPECT_EQ(answer->text, c.text) << i;
    EXPECT_FALSE(t.exists(byType<ui::AlertDialog>())) << i;
  }
}

// An empty origin falls back to "This page", and an alert has an empty cancel label. For leavePage
// the page's own "Stay!!" must not appear anywhere: title and message are fixed texts.
TEST_F(PageDialogs, TextsNameWhoAsksAndLeavingIsTheAppsOwnQuestion) {
  auto confirm = pageDialogTexts({PageDialogKind::confirm, "https://a.test", "Sure?", ""});
  EXPECT_EQ(confirm.title, "https://a.test says");
  EXPECT_EQ(confirm.message, "Sure?");
  EXPECT_EQ(confirm.cancel, "Cancel");
  auto alert = pageDialogTexts({PageDialogKind::alert, "", "Hi", ""});
  EXPECT_EQ(alert.title, "This page says");
  EXPECT_EQ(alert.cancel, "");
  auto leave = pageDialogTexts({PageDialogKind::leavePage, "https://a.test", "Stay!!", ""});
  EXPECT_EQ(leave.title, "Leave site?");
  EXPECT_EQ(leave.message, "Changes that you made may not be saved.");
  EXPECT_EQ(leave.accept, "Leave");
}

TEST_F(PageDialogs, AFloodingPageCanBeStoppedAndALongMessageIsShortened) {
  // The last member, true here, is what makes the dialog offer to stop further ones. Taking that
  // offer counts as cancelling and also sets blockMore.
  PageDialog flood{PageDialogKind::confirm, "https://a.test", "Again?", "", true};
  auto shown = show(flood);
  t.tap(byText("Don't allow this page to show more dialogs"));
  t.pumpFrame();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->choice, PageDialogChoice::cancelled);
  EXPECT_TRUE(answer->blockMore);
  EXPECT_FALSE(t.exists(byType<ui::AlertDialog>()));

  // The new dialog is shown before the assignment destroys the old handle, so the end of an
  // already answered dialog must not disturb the one that is up now.
  shown = show({PageDialogKind::confirm, "https://a.test", "Sure?", ""});
  EXPECT_FALSE(t.exists(byText("Don't allow this page to show more dialogs")));
  t.tap(byText("OK"));
  t.pumpFrame();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->blockMore);

  // Cut at a character: "é" is two bytes and would straddle the limit.
  const std::string longMessage =
      std::string(kMaxShownDialogMessage - 1, 'x') + "\xC3\xA9" + "tail";
  // The x's fill all but one byte of the limit, so only the first byte of the two-byte character
  // would fit. The whole character goes, and the ellipsis follows the last x. It takes three bytes
  // itself, so the shown text ends up two bytes over kMaxShownDialogMessage.
  const auto texts = pageDialogTexts({PageDialogKind::alert, "", longMessage, ""});
  EXPECT_EQ(texts.message, std::string(kMaxShownDialogMessage - 1, 'x') + "\u2026");
  EXPECT_EQ(pageDialogTexts({PageDialogKind::alert, "", "short", ""}).message, "short");
}

TEST_F(PageDialogs, ADialogTakenAwayGivesNoAnswer) {
  auto shown = show({PageDialogKind::confirm, "https://a.test", "Sure?", ""});
  shown.reset();
  t.pumpFrame();
  EXPECT_FALSE(t.exists(byType<ui::AlertDialog>()));
  EXPECT_FALSE(answer);
  // Without the app's navigator there is nowhere to ask.
  t.setRoot(nullptr);
  t.pumpFrame();
  // The result is null and the callback is not run, so a caller has to check the handle to learn
  // that nobody was asked.
  EXPECT_FALSE(showPageDialog({}, [](const PageDialogAnswer&) { FAIL(); }));
}

// The path is split at its last separator. For a file directly in the root the folder is the
// separator itself, "/", and not an empty text.
TEST_F(PageDialogs, DownloadNoticesSayWhereTheFileWentAndGo) {
  EXPECT_EQ(downloadNoticeText("/home/u/Downloads/a (1).pdf"),
            "\u201Ca (1).pdf\u201D saved in /home/u/Downloads");
  EXPECT_EQ(downloadNoticeText("/a.pdf"), "\u201Ca.pdf\u201D saved in /");
#ifdef _WIN32
  // Backslashes separate folders here too, and a drive's root keeps its own: "D:\", not "D:".
  EXPECT_EQ(downloadNoticeText("C:\\Users\\u\\Downloads\\a (1).pdf"),
            "\u201Ca (1).pdf\u201D saved in C:\\Users\\u\\Downloads");
  EXPECT_EQ(downloadNoticeText("D:\\a.pdf"), "\u201Ca.pdf\u201D saved in D:\\");
#endif
  showDownloadNotice("/d/one.txt");
  t.pumpFrame();
  EXPECT_TRUE(t.exists(byText(downloadNoticeText("/d/one.txt"))));
  // A newer one replaces it.
  t.pump(kDownloadNoticeLifetime / 2);
  showDownloadNotice("/d/two.txt");
  t.pumpFrame();
  EXPECT_FALSE(t.exists(byText(downloadNoticeText("/d/one.txt"))));
  // Exactly one notice, so the newer one takes the place of the older instead of stacking with it.
  EXPECT_EQ(t.count(byType<ui::Notice>()), 1u);
  // The first one's time running out does not take the second away; its own does.
  t.pump(kDownloadNoticeLifetime / 2 + std::chrono::milliseconds(1));
  EXPECT_TRUE(t.exists(byText(downloadNoticeText("/d/two.txt"))));
  // With a lifetime of L, the second notice was shown at about L/2. The check before this one ran
  // just after L, when the first one's time was over and the second was about half through. This
  // step takes the second past its own L.
  t.pump(kDownloadNoticeLifetime / 2);
  t.pumpFrame();
  EXPECT_FALSE(t.exists(byType<ui::Notice>()));
  // The close button.
  showDownloadNotice("/d/three.txt");
  t.pumpFrame();
  // No lifetime is pumped after this notice is shown, so it is the tap and not the timer that
  // removes it.
  t.tap(byType<ui::IconGlyph>());
  t.pumpFrame();
  EXPECT_FALSE(t.exists(byType<ui::Notice>()));
}

}  // namespace
}  // namespace qv::shell
