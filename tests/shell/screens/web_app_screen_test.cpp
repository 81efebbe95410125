/*
 * Drives the whole shell application against faked plugin, connectivity and platform services, and
 * checks which overlay covers the page. Input enters as host callbacks, plugin events,
 * connectivity pushes, taps or the back action, and the result is read back from the element tree,
 * the drawn operations, the semantics tree and the plugin's call log. Timing matters throughout: a
 * host report is applied after the next frame and seen in the one after it, while a connectivity
 * report needs only the loop and one frame. Tests that do not care about that timing call settle()
 * between acting and checking.
 */
#include "shell/screens/web_app_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/screens/shell_fixture.h"
#include "shell/screens/webview_windows_host.h"
#include "shell/shell_exit.h"
#include "shell/velmora_app.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/material.h"

namespace qv::shell {
namespace {

using channels::Value;
using platform::ConnectivityKind;
using testing::byText;
using testing::byType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Declared early because ScreenTest::shown() calls it, while tests that build their own fixture
// call it directly.
std::string shownIn(testing::ShellFixture& world);

// Mounts the application and settles it before each test, so a test body starts with the loading
// overlay up and the browser's start-up commands already sent. Counts of plugin calls therefore
// need a baseline taken inside the test.
class ScreenTest : public ::testing::Test {
 protected:
  testing::ShellFixture world;

  void SetUp() override {
    world.tester.setRoot(ui::make<VelmoraApp>());
    world.tester.pumpFrame();
    world.settle();
  }

  // Looks the host up in the current tree on each call, so it works only while the application is
  // mounted. The callbacks reached through it are the ones the screen handed to the host, which
  // lets a test report as the host would.
  const WindowsWebViewHost& host() {
    return static_cast<const WindowsWebViewHost&>(
        *world.tester.findOne(byType<WindowsWebViewHost>()).element());
  }

  std::string shown() { return shownIn(world); }
};

// What covers the page: "loading", "page" (nothing), or "error: <message>".
std::string shownIn(testing::ShellFixture& world) {
  {
    auto& t = world.tester;
    // The two overlays are recognised by one widget each: the spinner for loading, the retry label
    // for an error. Finding both gives "both", a value no test expects, so overlays shown together
    // fail the comparison.
    const bool loading = t.exists(byType<ui::ProgressSpinner>());
    const bool error = t.exists(byText(kRetryLabel));
    if (loading && error) return "both";
    if (loading) return "loading";
    if (!error) return "page";
    std::string message = "error: ";
    // The message is whatever text is left once the retry label is skipped. An error with an empty
    // message therefore reads "error: " and stays distinct from "page".
    for (auto* c : t.findAll(byType<ui::TextBlock>())) {
      const auto& text = static_cast<const ui::TextBlock&>(*c->element()).text;
      if (text != kRetryLabel) message += text;
    }
    return message;
  }
}

// One action in a sequence. Only an error step reads message and only a connectivity step reads
// kinds; the other kinds leave both empty.
struct Step {
  enum Kind { loading, notLoading, error, ready, connectivity, retry } kind;
  std::string message;
  std::vector<ConnectivityKind> kinds;
};

Step hostLoading() {
  return {Step::loading, {}, {}};
}
Step hostNotLoading() {
  return {Step::notLoading, {}, {}};
}
Step hostError(std::string m) {
  return {Step::error, std::move(m), {}};
}
Step hostReady() {
  return {Step::ready, {}, {}};
}
Step report(std::vector<ConnectivityKind> kinds) {
  return {Step::connectivity, {}, std::move(kinds)};
}
Step retry() {
  return {Step::retry, {}, {}};
}

// Runs each sequence in a fixture of its own and compares the overlay after every step, not just
// at the end, so a wrong state in the middle is caught even if a later step would hide it.
TEST(ScreenSequences, ReportSequencesAndTheOverlayShownAfterEach) {
  const auto none = ConnectivityKind::none;
  const auto wifi = ConnectivityKind::wifi;
  struct Case {
    const char* name;
    std::vector<std::pair<Step, std::string>> steps;
  };
  const std::string offline = std::string("error: ") + kOfflineMessage;
  // What coming online does depends on the error being shown. After {none} the offline message is
  // up, and {none, wifi} turns it into "loading"; after a timeout error, {wifi} leaves the timeout
  // message where it is.
  const Case cases[] = {
      {"empty report is offline", {{report({}), offline}}},
      {"only no-connection is offline", {{report({none}), offline}}},
      {"no-connection with wifi counts as connected",
       {{report({none, wifi}), "loading"}, {hostNotLoading(), "page"}}},
      {"back online reloads", {{report({none}), offline}, {report({none, wifi}), "loading"}}},
      {"online does not reload another error",
       {{hostError("Failed to load page (WebErrorStatus.timeout)"),
         "error: Failed to load page (WebErrorStatus.timeout)"},
        {report({wifi}), "error: Failed to load page (WebErrorStatus.timeout)"}}},
      {"ready clears the offline state", {{report({none}), offline}, {hostReady(), "page"}}},
      {"loading under an error shows no loading overlay",
       {{hostError("x"), "error: x"}, {hostLoading(), "error: x"}}},
      {"an empty message stays empty", {{hostError(""), "error: "}}},
      {"loading comes and goes", {{hostNotLoading(), "page"}, {hostLoading(), "loading"}}},
      {"retry shows loading", {{hostError("x"), "error: x"}, {retry(), "loading"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ShellFixture fresh;
    fresh.tester.setRoot(ui::make<VelmoraApp>());
    fresh.tester.pumpFrame();
    fresh.settle();
    auto& t = fresh.tester;
    auto& h =
        static_cast<const WindowsWebViewHost&>(*t.findOne(byType<WindowsWebViewHost>()).element());
    // A sequence only makes sense from the loading state, so a different start ends the test here
    // instead of producing misleading mismatches at later steps.
    ASSERT_EQ(shownIn(fresh), "loading") << "before any report";
    for (const auto& [step, expected] : c.steps) {
      switch (step.kind) {
        case Step::loading:
          h.onLoadingChanged(true);
          break;
        case Step::notLoading:
          h.onLoadingChanged(false);
          break;
        case Step::error:
          h.onError(step.message);
          break;
        case Step::ready:
          h.onReady();
          break;
        case Step::connectivity:
          fresh.connectivity.push(step.kinds);
          break;
        case Step::retry:
          // The tap goes through the visible button, so a retry step has to follow a step that
          // leaves an error on screen.
          t.tap(byText(kRetryLabel));
          break;
      }
      // Settling draws three frames, more than the two a host report needs: one after which it is
      // applied and one that shows it.
      fresh.settle();
      EXPECT_EQ(shownIn(fresh), expected);
    }
    EXPECT_THAT(fresh.unhandled.texts(), IsEmpty());
  }
}

TEST_F(ScreenTest, HostReportsWaitForTheNextFrameWhileConnectivityActsAtOnce) {
  host().onLoadingChanged(false);
  // Running the loop dry without drawing shows that the report waits for a frame and not merely
  // for a queued task.
  world.tester.loop().runUntilIdle();
  EXPECT_EQ(shown(), "loading");
  world.tester.pumpFrame();  // the report applies after this frame...
  EXPECT_EQ(shown(), "loading");
  world.tester.pumpFrame();  // ...and shows in the next
  EXPECT_EQ(shown(), "page");

  // A page that stopped drawing brings no frame: the report asks for the one it waits for.
  world.settle();
  // With no frame pending beforehand, the request seen after onError can only come from the report
  // itself. Without this check a leftover request would make the later expectation pass for the
  // wrong reason.
  ASSERT_FALSE(world.tester.frameRequested());
  host().onError("Failed to load page (WebErrorStatus.unexpectedError)");
  world.tester.loop().runUntilIdle();
  EXPECT_EQ(shown(), "page");
  EXPECT_TRUE(world.tester.frameRequested());
  world.tester.pumpFrame();
  EXPECT_EQ(shown(), "page");
  world.tester.pumpFrame();
  EXPECT_EQ(shown(), "error: Failed to load page (WebErrorStatus.unexpectedError)");

  // Contrast with the host reports above: once the loop has run, the very next frame already shows
  // the offline message.
  world.connectivity.push({ConnectivityKind::none});
  world.tester.loop().runUntilIdle();
  EXPECT_TRUE(world.tester.frameRequested());
  world.tester.pumpFrame();
  EXPECT_EQ(shown(), std::string("error: ") + kOfflineMessage);
}

// Connectivity acts at once and a host report only after the next frame, so a ready report
// made before going offline is applied after it.
TEST_F(ScreenTest, AReadyReportMadeBeforeGoingOfflineIsAppliedAfterIt) {
  // The ready report is made first but takes effect last. The first frame shows the offline
  // message that connectivity set at once; the ready report is applied after that frame and clears
  // it, so the second frame shows the page.
  host().onReady();
  world.connectivity.push({ConnectivityKind::none});
  world.tester.loop().runUntilIdle();
  world.tester.pumpFrame();
  EXPECT_EQ(shown(), std::string("error: ") + kOfflineMessage);
  world.tester.pumpFrame();
  EXPECT_EQ(shown(), "page");
}

TEST_F(ScreenTest, ComingBackOnlineReloadsTheHomePage) {
  // Start-up has already loaded the home page, so the test compares with this baseline. Going
  // offline and returning must add exactly one load, which also rules out a load sent on losing
  // the connection.
  const auto loadsBefore = world.plugin.count("loadUrl");
  world.connectivity.push({ConnectivityKind::none});
  world.settle();
  world.connectivity.push({ConnectivityKind::ethernet});
  world.settle();
  EXPECT_EQ(world.plugin.count("loadUrl"), loadsBefore + 1);
  EXPECT_EQ(shown(), "loading");
}

TEST_F(ScreenTest, ALoadErrorShowsItsMessageAndRetryLoadsHomeAgain) {
  // The event comes from browser instance 1, the one the mounted host created, and its status code
  // 13 has to reach the overlay as the hostNameNotResolved text.
  world.plugin.sendEvent(1, "onLoadError", 13);
  world.settle();
  EXPECT_EQ(shown(), "error: Failed to load page (WebErrorStatus.hostNameNotResolved)");
  const auto loadsBefore = world.plugin.count("loadUrl");
  world.tester.tap(byText(kRetryLabel));
  world.settle();
  EXPECT_EQ(world.plugin.count("loadUrl"), loadsBefore + 1);
  EXPECT_EQ(shown(), "loading");
}

TEST_F(ScreenTest, BackGoesBackInHistoryOrLeavesTheApplication) {
  // Counts over the full log of platform requests, so the figure is a running total. That is why
  // the second back action is checked against 1 again: it must add nothing.
  auto leaves = [&] {
    int n = 0;
    for (const auto& r : world.tester.host().platformRequests) {
      n += std::holds_alternative<ui::LeaveApplication>(r) ? 1 : 0;
    }
    return n;
  };
  world.tester.back();
  world.settle();
  EXPECT_EQ(leaves(), 1) << "no history: leave";
  EXPECT_EQ(world.plugin.count("goBack"), 0u);

  // The host learns about history only from this event, so it has to be settled before back is
  // pressed; otherwise the press would be handled as having no history.
  world.plugin.sendEvent(1, "historyChanged",
                         Value::map({{"canGoBack", true}, {"canGoForward", false}}));
  world.settle();
  world.tester.back();
  world.settle();
  EXPECT_EQ(world.plugin.count("goBack"), 1u);
  EXPECT_EQ(leaves(), 1) << "the application stays";
  EXPECT_TRUE(world.tester.exists(byType<WebAppScreen>()));
}

// Commands that fail, and a screen that goes before its first frame: each failure is
// reported once as unhandled and changes nothing else.
TEST(ScreenFailures, FailedCommandsAndAnEarlyRemovalChangeNothingElse) {
  using testing::Answer;
  auto leavesIn = [](testing::ShellFixture& w) {
    int n = 0;
    for (const auto& r : w.tester.host().platformRequests) {
      n += std::holds_alternative<ui::LeaveApplication>(r) ? 1 : 0;
    }
    return n;
  };
  // An empty shown does double duty: it skips the settling before act, and it selects the checks
  // for a removed screen in place of the overlay comparison.
  struct Case {
    std::string name;
    std::function<void(testing::ShellFixture&)> act;
    std::vector<std::string> unhandled;  // substrings of the reports, in order
    std::string shown;                   // "" when the screen is gone
    int leaves;
  };
  // The refusals are scripted after start-up has finished, so only the command under test fails. A
  // refused reload ends as a message in the overlay and leaves nothing unhandled, while a refused
  // goBack surfaces as an unhandled error and leaves the loading overlay as it was.
  const std::vector<Case> cases = {
      {"reloadHome fails",
       [](testing::ShellFixture& w) {
         w.plugin.sendEvent(1, "onLoadError", 13);
         w.settle();
         w.plugin.script("loadUrl", Answer::error("E_FAIL", "load refused"));
         w.tester.tap(byText(kRetryLabel));
       },
       {},
       "error: Unable to start WebView: PlatformError(E_FAIL, load refused, null)",
       0},
      {"goBack fails",
       [](testing::ShellFixture& w) {
         w.plugin.sendEvent(1, "historyChanged",
                            Value::map({{"canGoBack", true}, {"canGoForward", false}}));
         w.settle();
         w.plugin.script("goBack", Answer::error("E_FAIL", "back refused"));
         w.tester.back();
       },
       {"back refused"},
       "loading",
       0},
      {"removed in the frame after its first",
       [](testing::ShellFixture& w) {
         w.tester.setRoot(ui::Box::unbounded());
         w.tester.pumpFrame();
       },
       {},
       "",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ShellFixture w;
    w.tester.setRoot(ui::make<VelmoraApp>());
    w.tester.pumpFrame();
    // The early removal comes before the loop has run anything the first frame started.
    if (!c.shown.empty()) w.settle();
    c.act(w);
    w.settle();
    const auto reports = w.unhandled.texts();
    // Stops on a different count because the loop below uses the same index for both lists.
    ASSERT_EQ(reports.size(), c.unhandled.size()) << ::testing::PrintToString(reports);
    for (std::size_t i = 0; i < reports.size(); ++i)
      EXPECT_THAT(reports[i], HasSubstr(c.unhandled[i]));
    if (c.shown.empty()) {
      EXPECT_FALSE(w.tester.exists(byType<WebAppScreen>()));
      // Comparing the two counts holds however far start-up got: 0 and 0 if no browser was asked
      // for, 1 and 1 if one was.
      EXPECT_EQ(w.plugin.count("dispose"), w.plugin.count("initialize"))
          << "a browser made for it is ended";
      EXPECT_TRUE(w.plugin.instances().empty());
      EXPECT_FALSE(w.connectivity.hasListeners());
    } else {
      EXPECT_EQ(shownIn(w), c.shown);
    }
    EXPECT_EQ(leavesIn(w), c.leaves);
  }
}

// The program's end: no frame follows the loop, so the tree must go without one, and the
// plugin must hear "dispose" before main lets it go.
TEST_F(ScreenTest, EndingTheShellDisposesTheBrowserWithoutAnotherFrame) {
  // Taken before endShell so that the later comparison proves the tree was removed and the browser
  // disposed without any frame being presented.
  const auto framesBefore = world.tester.host().presentedFrames;
  endShell(world.tester.runtime(), world.tester.loop());
  EXPECT_EQ(world.plugin.count("dispose"), 1u);
  EXPECT_FALSE(world.tester.exists(byType<WebAppScreen>()));
  EXPECT_FALSE(world.connectivity.hasListeners());
  EXPECT_EQ(world.tester.host().presentedFrames, framesBefore);
  EXPECT_THAT(world.unhandled.texts(), IsEmpty());
}

TEST_F(ScreenTest, ReportsAfterRemovalChangeNothingAndFailNothing) {
  const WindowsWebViewHost& h = host();
  // The callbacks are copied because h refers to an element of the tree that is replaced below.
  // The copies stand for reports still in flight when the screen goes.
  auto onLoading = h.onLoadingChanged;
  auto onError = h.onError;
  auto onReady = h.onReady;
  world.tester.setRoot(ui::Box::unbounded());
  world.tester.pumpFrame();
  EXPECT_FALSE(world.connectivity.hasListeners()) << "the subscription was cancelled";
  onLoading(true);
  onError("late");
  onReady();
  world.connectivity.push({ConnectivityKind::none});
  world.connectivity.pushError(Error("source broke"));
  world.settle();
  EXPECT_THAT(world.unhandled.texts(), IsEmpty());
  EXPECT_EQ(world.plugin.count("dispose"), 1u) << "the host ended its browser";
}

TEST_F(ScreenTest, AConnectivityErrorIsReportedOnceAndLaterReportsStillArrive) {
  world.connectivity.pushError(Error("source broke"));
  world.settle();
  EXPECT_EQ(shown(), "loading");
  // Taking the reports also empties the list, which is what lets the last check show that the
  // later connectivity report added no error.
  EXPECT_THAT(world.unhandled.take(), ElementsAre(HasSubstr("source broke")));
  world.connectivity.push({ConnectivityKind::none});
  world.settle();
  EXPECT_EQ(shown(), std::string("error: ") + kOfflineMessage);
  EXPECT_THAT(world.unhandled.texts(), IsEmpty());
}

TEST_F(ScreenTest, TheOverlaysHaveTheirSizesColoursAndTexts) {
  auto& t = world.tester;
  // The fixture gives the logo 880 by 240 pixels, so 220 by 60 is a quarter of it in each
  // direction with the proportions kept.
  EXPECT_EQ(t.rectOf(byType<ui::ImageAsset>()).size(), (graphics::Size{220, 60}));
  EXPECT_EQ(t.rectOf(byType<ui::ProgressSpinner>()).size(), (graphics::Size{28, 28}));
  const auto image = t.rectOf(byType<ui::ImageAsset>());
  const auto spinner = t.rectOf(byType<ui::ProgressSpinner>());
  EXPECT_DOUBLE_EQ(spinner.top - image.bottom(), 28.0);
  EXPECT_DOUBLE_EQ(image.center().x, 400.0);
  const auto fills = t.ops<graphics::FillRect>();
  // Looks for an opaque black fill over the full 800 by 600 window. Any match will do, since other
  // fills may be drawn in the same frame.
  EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](const graphics::FillRect& f) {
    return f.color == graphics::Color{0xFF000000} && f.rect.width == 800 && f.rect.height == 600;
  }));
  const auto arcs = t.ops<graphics::DrawArc>();
  // Must hold before arcs[0] is read; it also shows that the spinner is the only arc in the frame.
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(arcs[0].color, graphics::Color{0xFF2F6BFF});
  EXPECT_DOUBLE_EQ(arcs[0].strokeWidth, 2.5);

  host().onError("Something failed");
  world.settle();
  // The expected colour and text size come from a theme built from the application's own seed, so
  // the checks follow a change of seed without being edited.
  const auto theme = theme::lightTheme(kThemeSeed);
  const auto icons = t.ops<graphics::DrawIcon>();
  ASSERT_FALSE(icons.empty());
  EXPECT_EQ(icons[0].codepoint, ui::icons::wifiOff);
  EXPECT_DOUBLE_EQ(icons[0].size, 48.0);
  EXPECT_EQ(icons[0].color, theme.colors.error);
  const auto texts = t.ops<graphics::DrawText>();
  // Searched by content because the retry label is drawn as text too, so the position in the list
  // says nothing reliable.
  const auto message = std::find_if(texts.begin(), texts.end(),
                                    [](const auto& d) { return d.text == "Something failed"; });
  ASSERT_NE(message, texts.end());
  EXPECT_EQ(message->style.size, theme.text.titleMedium.size);
  EXPECT_EQ(message->align, graphics::TextAlign::center);
}

// The nodes of the tree with this role.
std::vector<ui::SemanticsNode> nodesOf(const ui::SemanticsTree& tree, ui::SemanticsRole role) {
  std::vector<ui::SemanticsNode> found;
  for (const auto& n : tree.nodes) {
    if (n.role == role) found.push_back(n);
  }
  return found;
}

TEST_F(ScreenTest, AReaderHearsTheOverlaysPressesRetryAndReachesThePageOnlyWhenItShows) {
  auto& t = world.tester;
  // Switched on only after SetUp has settled, so this also covers a reader that arrives while the
  // shell is already running. The settle that follows gives the runtime frames in which to deliver
  // a tree.
  t.runtime().setAssistiveClients(ui::AssistiveClients::listening);
  world.settle();
  ASSERT_TRUE(t.host().semantics);
  const auto busy = nodesOf(*t.host().semantics, ui::SemanticsRole::progressIndicator);
  ASSERT_EQ(busy.size(), 1u) << "the loading overlay";
  EXPECT_TRUE(busy[0].states & ui::kSemanticsBusy);
  EXPECT_TRUE(nodesOf(*t.host().semantics, ui::SemanticsRole::webView).empty())
      << "the page under the overlay is not there for a reader";

  host().onReady();
  world.settle();
  ASSERT_EQ(shown(), "page");
  const auto pages = nodesOf(*t.host().semantics, ui::SemanticsRole::webView);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].textureId);
  EXPECT_EQ(pages[0].rect, (graphics::Rect{0, 0, 800, 600}));

  world.plugin.sendEvent(1, "onLoadError", 13);
  world.settle();
  const auto alerts = nodesOf(*t.host().semantics, ui::SemanticsRole::alert);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].name, "Failed to load page (WebErrorStatus.hostNameNotResolved)");
  EXPECT_EQ(alerts[0].live, ui::LiveRegion::assertive);
  ASSERT_FALSE(t.host().announced.empty());
  // The last announcement must hold the alert's id and nothing else, tying what is spoken to the
  // node just checked.
  EXPECT_EQ(t.host().announced.back(), std::vector<std::int64_t>{alerts[0].id})
      << "told as it appears";
  const auto buttons = nodesOf(*t.host().semantics, ui::SemanticsRole::button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].name, kRetryLabel);

  const auto loadsBefore = world.plugin.count("loadUrl");
  // Presses the button by its semantics id, with no pointer involved, and must cause the same
  // single home load as a tap.
  EXPECT_TRUE(t.runtime().performSemanticsAction(buttons[0].id, ui::SemanticsAction::press));
  world.settle();
  EXPECT_EQ(world.plugin.count("loadUrl"), loadsBefore + 1);
  EXPECT_EQ(shown(), "loading");
}

TEST_F(ScreenTest, TheFrameReportsItsTitle) {
  bool titled = false;
  for (const auto& r : world.tester.host().platformRequests) {
    // Each title request overwrites the flag, so the last one decides: a right title followed by a
    // wrong one fails.
    if (auto* t = std::get_if<ui::SetApplicationTitle>(&r)) titled = t->title == "Quorvane";
  }
  EXPECT_TRUE(titled);
}

}  // namespace
}  // namespace qv::shell

namespace qv::shell {
namespace {

// Swaps in an empty service set after the fixture has installed its own, so start-up fails for
// want of services while the screen itself must still be built.
TEST(ScreenWithoutServices, StillShowsAndReportsTheStartUpFailure) {
  testing::ShellFixture world;
  platform::Services none;  // every registration failed
  ShellServices::install(&none);
  world.tester.setRoot(ui::make<VelmoraApp>());
  world.tester.pumpFrame();
  world.settle();
  EXPECT_TRUE(world.tester.exists(testing::byType<WebAppScreen>()));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // rest of the message is left open.
  EXPECT_EQ(shownIn(world).rfind("error: Unable to start WebView: Bad state: ", 0), 0u)
      << shownIn(world);
  // The empty set is declared after world and so is destroyed first. Putting the fixture's
  // services back keeps the installed pointer valid while the fixture's destructor removes the
  // tree and pumps a frame.
  ShellServices::install(&world.services);
}

}  // namespace
}  // namespace qv::shell
