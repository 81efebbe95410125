/*
 * Checks when a Webview tells the browser its size: the tests lay the view out through the tester,
 * then read the setSize messages the fake plugin recorded as width, height and device pixel ratio.
 * wire() empties that record, so a call covers just what came since the last clearing. A report
 * raised while initialization is pending waits for it; it goes out on success and is dropped if
 * the controller was disposed or the view removed meanwhile. show() empties the record too, which
 * hides the first report of an initialized controller.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "shell/browser_control/webview_view.h"
#include "toolkit/ui/layout.h"
#include "webview_view_fixture.h"

namespace qv::shell::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using WebviewSizeTest = ViewTest;

// Sets the root by hand because show() would clear the very report this test looks for. The second
// frame and the extra second prove that neither redrawing nor passing time repeats it.
TEST_F(WebviewSizeTest, TheFirstFrameReportsTheLaidOutSizeOnce) {
  initialize(*controller, 7);
  plugin.clearReceived();
  tester.setRoot(std::make_shared<Webview>(controller));
  tester.pumpFrame();
  EXPECT_THAT(wire(), ElementsAre("setSize [800.0, 600.0, 1.0]"));
  tester.pumpFrame();
  tester.pump(std::chrono::seconds(1));
  EXPECT_THAT(wire(), IsEmpty());
}

TEST_F(WebviewSizeTest, OnlyARealChangeOfTheLaidOutSizeIsReported) {
  tester.setDevicePixelRatio(1.25);
  initialize(*controller, 7);
  show(std::make_shared<Webview>(controller));

  struct Step {
    const char* name;
    std::function<void(testing::Tester&)> change;
    std::vector<std::string> expected;
  };
  // The steps build on each other. A new ratio alone sends nothing, but the next size change
  // carries it: 1.25 becomes 2 silently, then 700.5 goes out with 2.0. The last step repeats the
  // size of the first one and is still sent, because what counts is the size reported last, here
  // 1024 by 700.5.
  const Step steps[] = {
      {"wider",
       [](auto& t) {
         t.setWindowSize({1024, 600});
       },
       {"setSize [1024.0, 600.0, 1.25]"}},
      {"relaid at the same size",
       [](auto& t) {
         t.setSafeArea({0, 24, 0, 0});
       },
       {}},
      {"only the pixel ratio", [](auto& t) { t.setDevicePixelRatio(2); }, {}},
      {"taller, at the new ratio",
       [](auto& t) {
         t.setWindowSize({1024, 700.5});
       },
       {"setSize [1024.0, 700.5, 2.0]"}},
      {"back to the size before",
       [](auto& t) {
         t.setWindowSize({1024, 600});
       },
       {"setSize [1024.0, 600.0, 2.0]"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change(tester);
    tester.pumpFrame();
    EXPECT_EQ(wire(), s.expected);
  }
}

TEST_F(WebviewSizeTest, TheSizeIsTheOutermostBoxsEvenWhenTheParentIsSmallerThanTheWindow) {
  initialize(*controller, 7);
  plugin.clearReceived();
  // Both roots have the same shape and controller, so the second one differs in height alone: 200
  // to 250 gives one new report, with the box's size and not the window's 800 by 600.
  auto sized = [this](double w, double h) {
    return ui::make<ui::Centered>(ui::make<ui::Box>(w, h, std::make_shared<Webview>(controller)));
  };
  tester.setRoot(sized(300, 200));
  tester.pumpFrame();
  EXPECT_THAT(wire(), ElementsAre("setSize [300.0, 200.0, 1.0]"));
  tester.setRoot(sized(300, 250));
  tester.pumpFrame();
  EXPECT_THAT(wire(), ElementsAre("setSize [300.0, 250.0, 1.0]"));
}

TEST_F(WebviewSizeTest, AViewAttachedWhileInitializingReportsOnceInitializationSucceeds) {
  plugin.setNextTextureId(7);
  plugin.script("initialize", testing::Answer::standard().held());
  auto initialized = controller->initialize();
  show(std::make_shared<Webview>(controller));
  tester.pump(std::chrono::seconds(1));
  // show() has already cleared the initialize call, so an empty list means that the waiting report
  // sent nothing early.
  EXPECT_THAT(plugin.methods(), IsEmpty());

  plugin.release("initialize");
  tester.loop().runUntilIdle();
  EXPECT_TRUE(initialized.isComplete());
  EXPECT_THAT(wire(), ElementsAre("setSize [800.0, 600.0, 1.0]"));
}

TEST_F(WebviewSizeTest, ReportsWaitingTogetherResumeInOrderWithTheRatioEachReadAtItsStart) {
  plugin.setNextTextureId(7);
  plugin.script("initialize", testing::Answer::standard().held());
  auto initialized = controller->initialize();
  show(std::make_shared<Webview>(controller));  // first report: ratio 1
  tester.setDevicePixelRatio(1.5);
  tester.setWindowSize({640, 480});
  tester.pumpFrame();  // second report: ratio 1.5
  tester.setWindowSize({700, 500});
  tester.pumpFrame();  // third report: ratio 1.5

  plugin.release("initialize");
  tester.loop().runUntilIdle();
  // The size is read when a report resumes, the ratio when it starts. All three therefore carry
  // the final 700 by 500, while the first keeps ratio 1, and they are not merged into one.
  EXPECT_THAT(wire(), ElementsAre("setSize [700.0, 500.0, 1.0]", "setSize [700.0, 500.0, 1.5]",
                                  "setSize [700.0, 500.0, 1.5]"));
}

TEST_F(WebviewSizeTest, NothingIsSentWhenTheControllerIsDisposedBeforeItWasInitialized) {
  struct Case {
    const char* name;
    bool initializationUnderWay;
  };
  for (const Case& c : {Case{"never initialized", false}, Case{"initialization fails", true}}) {
    SCOPED_TRACE(c.name);
    controller = newController();
    runtime::Pending<void> initialized;
    if (c.initializationUnderWay) {
      // The held error lets dispose() start while initialization is still pending; releasing it
      // afterwards makes that initialization fail.
      plugin.scriptOnce("initialize", testing::Answer::error("no-gpu").held());
      initialized = controller->initialize();
    }
    show(std::make_shared<Webview>(controller));
    auto disposed = controller->dispose();
    if (c.initializationUnderWay) plugin.release("initialize");
    tester.loop().runUntilIdle();
    tester.pumpFrame();
    EXPECT_TRUE(disposed.isComplete());
    EXPECT_THAT(plugin.methods(), IsEmpty());
    // Just the second case assigned a pending result, so the first one skips this check.
    if (initialized.valid()) {
      EXPECT_TRUE(initialized.failed() && initialized.error());
    }
    tester.setRoot(nullptr);
    tester.pumpFrame();
  }
  EXPECT_THAT(unhandled.texts(), IsEmpty());
}

TEST_F(WebviewSizeTest, AReportStillWaitingWhenTheViewIsRemovedSendsNothing) {
  plugin.setNextTextureId(7);
  plugin.script("initialize", testing::Answer::standard().held());
  auto initialized = controller->initialize();
  show(std::make_shared<Webview>(controller));
  // Puts a second report behind the one from the first frame, so that two are waiting when the
  // view goes.
  tester.setWindowSize({900, 600});
  tester.pumpFrame();
  tester.setRoot(ui::make<ui::Box>(std::nullopt, std::nullopt));
  tester.pumpFrame();

  plugin.release("initialize");
  tester.loop().runUntilIdle();
  EXPECT_TRUE(initialized.isComplete());
  EXPECT_THAT(wire(), IsEmpty());
  EXPECT_THAT(unhandled.texts(), IsEmpty());
}

TEST_F(WebviewSizeTest, AFailedSizeCommandIsReportedAndTheNextChangeIsStillSent) {
  initialize(*controller, 7);
  plugin.scriptOnce("setSize", testing::Answer::error("resize-failed"));
  show(std::make_shared<Webview>(controller));
  // take() empties the list, so the check at the end sees only errors raised by the second size.
  EXPECT_EQ(unhandled.take().size(), 1u);
  tester.setWindowSize({500, 400});
  tester.pumpFrame();
  EXPECT_THAT(wire(), ElementsAre("setSize [500.0, 400.0, 1.0]"));
  EXPECT_THAT(unhandled.texts(), IsEmpty());
}

}  // namespace
}  // namespace qv::shell::test
