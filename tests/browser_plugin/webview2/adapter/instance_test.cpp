// A browser instance on a runtime of fakes: how it is made, what each command asks of the
// runtime, what a refused call becomes, where its visual goes, and how it recovers from a
// dead browser process.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "browser_fakes.h"
#include "browser_plugin/webview2/adapter/webview2_instance.h"
#include "browser_plugin/webview2/adapter/webview2_runtime.h"
#include "platform/windows/com_apartment.h"
#include "sdk_fakes.h"
#include "toolkit/runtime/test_loop.h"
#include "toolkit/runtime/unhandled.h"

namespace qv::browser_plugin::webview2 {
namespace testing {
const IID kVisualId = {
    0x4d93059d, 0x097b, 0x4651, {0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3}};
const IID kDeviceId = {
    0xc37ea93a, 0xe7aa, 0x450d, {0xb1, 0x6f, 0x97, 0x46, 0xcb, 0x04, 0x07, 0xf3}};
}  // namespace testing

namespace {

using testing::CallLog;
using testing::FakeBrowser;
using testing::FakeCompositionHost;
using testing::FakeEnvironments;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

const auto kDenied = static_cast<std::int32_t>(E_ACCESSDENIED);

// The failure's code, or 0 when there is none.
template <class Call>
std::int32_t failureOf(Call call) {
  try {
    call();
  } catch (const HResultError& e) {
    return e.code();
  }
  return 0;
}

std::int32_t failureOf(const runtime::Pending<void>& pending) {
  if (!pending.failed()) return 0;
  return failureOf([&] { std::rethrow_exception(pending.error()); });
}

class Instance : public ::testing::Test {
 public:
  Instance() {
    previousReport_ = runtime::setUnhandledErrorHandler(
        [](std::exception_ptr) { ADD_FAILURE() << "a failure nobody handled"; });
  }
  ~Instance() override {
    instance.reset();
    runtime::setUnhandledErrorHandler(previousReport_);
  }

  void start() {
    instance = std::make_unique<WebView2Instance>(environments, host, events);
    loop.runUntilIdle();
  }

  // Hands the instance the browser it asked for.
  void finishCreation(HRESULT result = S_OK) {
    ASSERT_FALSE(environments->current->creations.empty());
    browser = makeCom<FakeBrowser>(log);
    environments->current->creations.back()->Invoke(result, browser.get());
    loop.runUntilIdle();
  }
  void becomeReady() {
    start();
    finishCreation();
    ASSERT_TRUE(instance->ready().isComplete());
    log->lines.clear();
  }

  runtime::TestLoop loop;
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<FakeEnvironments> environments = std::make_shared<FakeEnvironments>(log);
  std::shared_ptr<FakeCompositionHost> host = std::make_shared<FakeCompositionHost>(log);
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  ComPtr<FakeBrowser> browser;
  std::unique_ptr<WebView2Instance> instance;
  HRESULT creationResult = S_OK;

 private:
  runtime::UnhandledErrorHandler previousReport_;
};

TEST_F(Instance, IsReadyOnceItsBrowserIsPlacedAndListenedTo) {
  start();
  EXPECT_FALSE(instance->ready().isComplete());
  EXPECT_EQ(log->named("CreateCoreWebView2CompositionController").size(), 1u);
  finishCreation();
  EXPECT_TRUE(instance->ready().isComplete());
  EXPECT_FALSE(instance->ready().failed());
  ASSERT_NE(browser->rootVisualTarget, nullptr) << "the browser draws into the view's visual";
  const auto targeted = std::find(log->lines.begin(), log->lines.end(), "put_RootVisualTarget");
  ASSERT_NE(targeted, log->lines.end());
  ASSERT_NE(std::next(targeted), log->lines.end());
  EXPECT_EQ(*std::next(targeted), "Commit") << "the tree shows the new target once committed";
  Lines subscribed;
  for (const auto& line : log->lines) {
    if (line.rfind("add_", 0) == 0) subscribed.push_back(line);
  }
  EXPECT_EQ(subscribed,
            (Lines{"add_NavigationStarting", "add_NavigationCompleted", "add_SourceChanged",
                   "add_HistoryChanged", "add_DocumentTitleChanged", "add_WebMessageReceived",
                   "add_ContainsFullScreenElementChanged", "add_ProcessFailed",
                   "add_NewWindowRequested", "add_PermissionRequested", "add_ScriptDialogOpening",
                   "add_CursorChanged", "add_GotFocus", "add_LostFocus", "add_MoveFocusRequested",
                   "add_AcceleratorKeyPressed", "add_DownloadStarting"}));
  EXPECT_EQ(log->named("put_IsVisible"), Lines{"put_IsVisible 0"}) << "hidden until placed";
  Lines turnedOff;
  for (const char* setting :
       {"put_AreDevToolsEnabled", "put_IsStatusBarEnabled", "put_IsZoomControlEnabled",
        "put_AreHostObjectsAllowed", "put_AreDefaultScriptDialogsEnabled",
        "put_AreBrowserAcceleratorKeysEnabled", "put_IsSwipeNavigationEnabled"}) {
    for (const auto& line : log->named(setting)) turnedOff.push_back(line);
  }
  EXPECT_EQ(
      turnedOff,
      (Lines{"put_AreDevToolsEnabled 0", "put_IsStatusBarEnabled 0", "put_IsZoomControlEnabled 0",
             "put_AreHostObjectsAllowed 0", "put_AreDefaultScriptDialogsEnabled 0",
             "put_AreBrowserAcceleratorKeysEnabled 0", "put_IsSwipeNavigationEnabled 0"}))
      << "the browser's own tools, dialogs and keys are off in every build";
}

TEST_F(Instance, NotBeingMadeFailsReadyWithTheRuntimesCode) {
  struct Row {
    const char* name;
    std::function<void(Instance&)> fail;
    std::int32_t code;
    bool newEnvironment;  // the next attempt starts from a new environment
  };
  const Row rows[] = {
      {"no environment", [](Instance& t) { t.environments->failure = E_ACCESSDENIED; }, kDenied,
       true},
      {"the controller refused",
       [](Instance& t) {
         t.log->failures["CreateCoreWebView2CompositionController"] = E_ACCESSDENIED;
       },
       kDenied, true},
      {"the controller failed", [](Instance& t) { t.creationResult = E_OUTOFMEMORY; },
       static_cast<std::int32_t>(E_OUTOFMEMORY), true},
      {"a subscription refused",
       [](Instance& t) { t.log->failures["add_ProcessFailed"] = E_ACCESSDENIED; }, kDenied, false},
  };
  for (const Row& row : rows) {
    log->lines.clear();
    log->failures.clear();
    environments->failure = S_OK;
    creationResult = S_OK;
    row.fail(*this);
    start();
    if (!environments->current->creations.empty()) finishCreation(creationResult);
    environments->current->creations.clear();
    ASSERT_TRUE(instance->ready().isComplete()) << row.name;
    EXPECT_EQ(failureOf(instance->ready()), row.code) << row.name;
    EXPECT_EQ(log->named("discard").size(), row.newEnvironment ? 1u : 0u) << row.name;
    EXPECT_EQ(failureOf([&] { instance->navigate("https://example.test/"); }),
              static_cast<std::int32_t>(HRESULT_FROM_WIN32(ERROR_INVALID_STATE)))
        << row.name << ": commands are errors, not crashes";
  }
  EXPECT_EQ(log->named("Close").size(), 1u) << "the browser that could not be set up";
}

TEST_F(Instance, GoingBeforeItIsReadyFailsReadyAndClosesTheLateBrowser) {
  start();
  auto ready = instance->ready();
  auto creation = environments->current->creations.back();
  instance.reset();
  loop.runUntilIdle();
  EXPECT_EQ(failureOf(ready), static_cast<std::int32_t>(E_ABORT));
  browser = makeCom<FakeBrowser>(log);
  creation->Invoke(S_OK, browser.get());
  loop.runUntilIdle();
  EXPECT_EQ(log->named("Close"), Lines{"Close"});
  EXPECT_TRUE(log->named("add_NavigationStarting").empty());
}

struct Command {
  const char* name;
  std::function<void(WebView2Instance&)> run;
  Lines calls;  // what the runtime is asked, the refused call first
};

const Command kCommands[] = {
    {"navigate",
     [](auto& i) { i.navigate("https://example.test/ü"); },
     {"Navigate https://example.test/ü"}},
    {"goBack", [](auto& i) { i.goBack(); }, {"GoBack"}},
    {"background",
     [](auto& i) { i.setBackgroundColor(0x80102030u); },
     {"put_DefaultBackgroundColor 128 16 32 48"}},
    {"context menus",
     [](auto& i) { i.setDefaultContextMenus(protocol::ContextMenus::hidden); },
     {"get_Settings", "put_AreDefaultContextMenusEnabled 0"}},
    {"bounds",
     [](auto& i) {
       i.setBounds({300, 200}, 1.5);
     },
     {"put_ShouldDetectMonitorScaleChanges 0", "put_RasterizationScale 1.5",
      "put_Bounds 0 0 300 200"}},
    {"mouse move",
     [](auto& i) {
       i.sendMouse({MouseEventKind::move, kLeftButtonHeld, 0, {5, 6}});
     },
     {"SendMouseInput 512 1 0 5 6"}},
    {"mouse press",
     [](auto& i) {
       i.sendMouse({MouseEventKind::rightButtonDown, kRightButtonHeld, 0, {7, 8}});
     },
     {"MoveFocus 0", "SendMouseInput 516 2 0 7 8"}},
    {"wheel down",
     [](auto& i) {
       i.sendMouse({MouseEventKind::wheel, 0, -120, {1, 2}});
     },
     {"SendMouseInput 522 0 4294967176 1 2"}},
    {"touch",
     [](auto& i) {
       i.setBounds({300, 200}, 1.0);
       i.sendTouch({PointerEventKind::update,
                    3,
                    kPointerInContact | kPointerUpdate,
                    {10, 20},
                    {8, 18, 12, 22},
                    512});
     },
     {"CreateCoreWebView2PointerInfo", "pointer PointerKind 2", "pointer PointerId 3",
      "pointer PointerFlags 131076", "pointer PointerDeviceRect 0 0 300 200",
      "pointer DisplayRect 0 0 300 200", "pointer PixelLocation 10 20",
      "pointer PixelLocationRaw 10 20", "pointer TouchFlags 0", "pointer TouchMask 5",
      "pointer TouchContact 8 18 12 22", "pointer TouchContactRaw 8 18 12 22",
      "pointer TouchPressure 512", "SendPointerInput 581"}},
};

TEST_F(Instance, CommandsAskTheRuntimeForWhatTheySay) {
  becomeReady();
  for (const Command& c : kCommands) {
    log->lines.clear();
    c.run(*instance);
    Lines asked = log->lines;
    // Placing the bounds first is part of the touch row, not what it checks.
    if (std::string(c.name) == "touch") asked.erase(asked.begin(), asked.begin() + 3);
    EXPECT_EQ(asked, c.calls) << c.name;
  }
}

TEST_F(Instance, ARefusedCallIsAnErrorWithItsCode) {
  becomeReady();
  for (const Command& c : kCommands) {
    const std::string refused = c.calls.back().substr(0, c.calls.back().find(' '));
    log->failures = {{refused, E_ACCESSDENIED}};
    EXPECT_EQ(failureOf([&] { c.run(*instance); }), kDenied) << c.name << ": " << refused;
  }
}

TEST_F(Instance, ScriptsAnswerWithTheRuntimesId) {
  becomeReady();
  auto adding = instance->addScriptOnDocumentCreated("window.x = 1;");
  EXPECT_EQ(log->lines, Lines{"AddScriptToExecuteOnDocumentCreated window.x = 1;"});
  browser->view->scriptsAdded.back()->Invoke(S_OK, L"script-7");
  loop.runUntilIdle();
  ASSERT_TRUE(adding.isComplete());
  EXPECT_EQ(adding.peek(), "script-7");
}

TEST_F(Instance, TheWindowPlacesTheVisualAndShowsItOnlyWhenUncovered) {
  becomeReady();
  instance->setBounds({300, 200}, 2.0);
  log->lines.clear();
  instance->setPosition({40, 50});
  instance->setVisible(Visibility::shown);
  instance->setVisible(Visibility::shown);
  instance->setVisible(Visibility::hidden);
  EXPECT_EQ(log->lines,
            (Lines{"SetOffsetX view1 40", "SetOffsetY view1 50", "Commit",
                   "put_ShouldDetectMonitorScaleChanges 0", "put_RasterizationScale 2",
                   "put_Bounds 40 50 340 250", "AddVisual layer view1", "Commit", "put_IsVisible 1",
                   "RemoveVisual layer view1", "Commit", "put_IsVisible 0"}))
      << "each change once: the window places its views after every frame";
}

TEST_F(Instance, TheRuntimeIsToldWhenTheWindowMovesAndARefusalIsAnErrorEvent) {
  becomeReady();
  instance->parentMoved();
  EXPECT_EQ(log->lines, Lines{"NotifyParentWindowPositionChanged"});
  log->failures["NotifyParentWindowPositionChanged"] = E_ACCESSDENIED;
  EXPECT_EQ(failureOf([&] { instance->parentMoved(); }), 0) << "the window goes on";
  EXPECT_EQ(*events->seen, Lines{"failed 0x80070005 NotifyParentWindowPositionChanged failed "
                                 "(0x80070005)"});
}

TEST_F(Instance, NoCallReachesTheControllerOfAnExitedBrowserAndTreeFailuresAreErrorEvents) {
  becomeReady();
  instance->setBounds({300, 200}, 1.0);
  instance->setPosition({10, 20});
  instance->setVisible(Visibility::shown);
  auto failed = browser->view->events.get<ICoreWebView2ProcessFailedEventHandler>(
      "ProcessFailed", IID_ICoreWebView2ProcessFailedEventHandler);
  auto exited = makeCom<testing::FakeProcessFailure>();
  exited->kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  failed->Invoke(browser->view.get(), exited.get());
  log->lines.clear();

  instance->parentMoved();
  instance->setPosition({30, 40});
  instance->setVisible(Visibility::hidden);
  instance->setBounds({400, 300}, 2.0);
  instance->setBackgroundColor(0xFF000000u);
  instance->setDefaultContextMenus(protocol::ContextMenus::hidden);
  EXPECT_EQ(log->lines, (Lines{"SetOffsetX view1 30", "SetOffsetY view1 40", "Commit",
                               "RemoveVisual layer view1", "Commit"}))
      << "only the window's own tree changes";
  EXPECT_NE(failureOf([&] { instance->sendMouse({MouseEventKind::move, 0, 0, {1, 1}}); }), 0);

  log->failures["Commit"] = E_FAIL;
  events->seen->clear();
  EXPECT_EQ(failureOf([&] { instance->setPosition({50, 60}); }), 0) << "the window goes on";
  EXPECT_EQ(*events->seen, Lines{"failed 0x80004005 Commit failed (0x80004005)"});
}

TEST_F(Instance, AnotherProgramsDragReachesThePageWhileItTakesDropsAndItsBrowserRuns) {
  becomeReady();
  int source = 0;  // stands for the source's data, which only the runtime reads
  auto* data = reinterpret_cast<IDataObject*>(&source);
  const DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  struct Step {
    DragStep step;
    PixelPoint at;
    const char* call;
  };
  const Step steps[] = {
      {DragStep::enter, {10, 20}, "DragEnter data 1 10 20 7"},
      {DragStep::over, {11, 22}, "DragOver 1 11 22 7"},
      {DragStep::leave, {}, "DragLeave"},
      {DragStep::drop, {-3, 40}, "Drop data 1 -3 40 7"},
  };
  for (const Step& s : steps) {
    log->lines.clear();
    DWORD effect = allowed;
    instance->drag(s.step, data, MK_LBUTTON, s.at, effect);
    EXPECT_EQ(log->lines, Lines{s.call});
    if (s.step != DragStep::leave) {
      EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY}) << s.call;
    }
  }

  browser->allowExternalDrop = false;
  DWORD effect = allowed;
  EXPECT_EQ(failureOf([&] {
              instance->drag(DragStep::enter, data, 0, {1, 1}, effect);
            }),
            static_cast<std::int32_t>(E_FAIL))
      << "a runtime that takes no drops refuses each step";

  browser->allowExternalDrop = true;
  auto failed = browser->view->events.get<ICoreWebView2ProcessFailedEventHandler>(
      "ProcessFailed", IID_ICoreWebView2ProcessFailedEventHandler);
  auto exited = makeCom<testing::FakeProcessFailure>();
  exited->kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  failed->Invoke(browser->view.get(), exited.get());
  log->lines.clear();
  EXPECT_NE(failureOf([&] { instance->drag(DragStep::drop, data, 0, {1, 1}, effect); }), 0);
  EXPECT_EQ(log->lines, Lines{}) << "nothing reaches an exited browser";
}

TEST_F(Instance, ThePagesOwnCursorIsGivenOnlyWhileItShowsNoSystemCursor) {
  start();
  EXPECT_EQ(instance->pageCursor(), nullptr) << "before the browser is made";
  finishCreation();
  const HCURSOR drawn = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));  // the hand
  browser->cursor = drawn;
  browser->systemCursorId = 32649;
  EXPECT_EQ(instance->pageCursor(), nullptr) << "a system cursor has a name the shell shows";
  browser->systemCursorId = 0;
  EXPECT_EQ(instance->pageCursor(), drawn);
  log->failures["get_Cursor"] = E_FAIL;
  EXPECT_EQ(instance->pageCursor(), nullptr) << "an unreadable cursor leaves the window's own";
}

TEST_F(Instance, ThePagesAutomationProvidersAreTheRuntimesWhileItsBrowserRuns) {
  start();
  EXPECT_FALSE(instance->automationProvider()) << "before the browser is made";
  finishCreation();
  const auto page = makeCom<testing::FakePageProvider>(L"Page");
  browser->automationProvider = ComPtr<IUnknown>::share(page.get());
  EXPECT_EQ(instance->automationProvider().get(), browser->automationProvider.get());
  log->failures["get_AutomationProvider"] = E_FAIL;
  EXPECT_FALSE(instance->automationProvider()) << "a refusal is no provider, and no failure";
  log->failures.clear();

  // Windows stand for no real ones: only the runtime compares them.
  const auto pageWindow = reinterpret_cast<HWND>(std::uintptr_t{0x5a0});
  const auto otherWindow = reinterpret_cast<HWND>(std::uintptr_t{0x5b0});
  environments->current->windowProviders[pageWindow] = browser->automationProvider;
  EXPECT_EQ(instance->automationProviderForWindow(pageWindow).get(),
            browser->automationProvider.get());
  EXPECT_FALSE(instance->automationProviderForWindow(otherWindow));
  log->failures["GetAutomationProviderForWindow"] = E_INVALIDARG;
  EXPECT_FALSE(instance->automationProviderForWindow(pageWindow));
  log->failures.clear();

  auto failed = browser->view->events.get<ICoreWebView2ProcessFailedEventHandler>(
      "ProcessFailed", IID_ICoreWebView2ProcessFailedEventHandler);
  auto exited = makeCom<testing::FakeProcessFailure>();
  exited->kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  failed->Invoke(browser->view.get(), exited.get());
  log->lines.clear();
  EXPECT_FALSE(instance->automationProvider());
  EXPECT_FALSE(instance->automationProviderForWindow(pageWindow));
  EXPECT_EQ(log->lines, Lines{}) << "nothing reaches an exited browser";
}

TEST_F(Instance, ADeadBrowserIsMadeAnewByTheNextNavigation) {
  becomeReady();
  instance->setBackgroundColor(0xFF000000u);
  instance->addScriptOnDocumentCreated("bridge();").ignore();
  auto failed = browser->view->events.get<ICoreWebView2ProcessFailedEventHandler>(
      "ProcessFailed", IID_ICoreWebView2ProcessFailedEventHandler);
  auto exited = makeCom<testing::FakeProcessFailure>();
  exited->kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  failed->Invoke(browser->view.get(), exited.get());
  EXPECT_EQ(*events->seen, Lines{"processFailed"});
  log->lines.clear();

  instance->navigate("https://example.test/again");
  instance->navigate("https://example.test/latest");
  loop.runUntilIdle();
  EXPECT_EQ(log->lines, (Lines{"Close", "discard", "CreateCoreWebView2CompositionController"}));
  log->lines.clear();
  finishCreation();
  EXPECT_EQ(log->named("put_DefaultBackgroundColor"),
            Lines{"put_DefaultBackgroundColor 255 0 0 0"});
  EXPECT_EQ(log->named("AddScriptToExecuteOnDocumentCreated"),
            Lines{"AddScriptToExecuteOnDocumentCreated bridge();"});
  EXPECT_EQ(log->named("Navigate"), Lines{"Navigate https://example.test/latest"});
  log->lines.clear();
  instance->goBack();
  EXPECT_EQ(log->lines, Lines{"GoBack"}) << "the new browser serves";
}

TEST_F(Instance, AFailedRemakingIsAnErrorEventAndTheNextNavigationTriesAgain) {
  struct Row {
    const char* name;
    std::function<void(Instance&)> fail;
    const char* error;
  };
  const Row rows[] = {
      {"no environment", [](Instance& t) { t.environments->failure = E_ACCESSDENIED; },
       "Starting failed (0x80070005)"},
      {"the new browser refuses the address",
       [](Instance& t) { t.log->failures["Navigate"] = E_ACCESSDENIED; },
       "Navigate failed (0x80070005)"},
  };
  for (const Row& row : rows) {
    environments->failure = S_OK;
    log->failures.clear();
    becomeReady();
    events->seen->clear();
    auto failed = browser->view->events.get<ICoreWebView2ProcessFailedEventHandler>(
        "ProcessFailed", IID_ICoreWebView2ProcessFailedEventHandler);
    failed->Invoke(browser->view.get(), makeCom<testing::FakeProcessFailure>().get());
    row.fail(*this);
    instance->navigate("https://example.test/");
    loop.runUntilIdle();
    if (!environments->current->creations.empty()) finishCreation();
    EXPECT_EQ(*events->seen,
              (Lines{"processFailed", std::string("failed 0x80070005 ") + row.error}))
        << row.name;
    EXPECT_EQ(failureOf([&] { instance->goBack(); }),
              static_cast<std::int32_t>(HRESULT_FROM_WIN32(ERROR_INVALID_STATE)))
        << row.name << ": no half-made browser serves";

    environments->failure = S_OK;
    log->failures.clear();
    log->lines.clear();
    instance->navigate("https://example.test/");
    loop.runUntilIdle();
    finishCreation();
    EXPECT_EQ(log->named("Navigate"), Lines{"Navigate https://example.test/"}) << row.name;
  }
}

TEST(Runtime, WithoutALoaderThereIsNoVersionAndAnInstanceFailsReady) {
  runtime::TestLoop loop;
  const platform::windows_platform::SingleThreadedApartment apartment;
  auto log = std::make_shared<CallLog>();
  auto host = std::make_shared<FakeCompositionHost>(log);
  WebView2Runtime webView2(L"C:\\nowhere\\WebView2Loader.dll", L"C:\\nowhere\\profile", host);
  EXPECT_EQ(webView2.version(), std::nullopt);
  auto events = std::make_shared<RecordingEvents>();
  auto instance = webView2.createInstance(7, events);
  auto ready = instance->ready();
  loop.runUntilIdle();
  EXPECT_EQ(failureOf(ready), static_cast<std::int32_t>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)));

  log->lines.clear();
  webView2.place(7, {10, 20}, Visibility::shown);
  webView2.place(8, {30, 40}, Visibility::shown);  // no such view
  EXPECT_EQ(log->lines, (Lines{"SetOffsetX view1 10", "SetOffsetY view1 20", "Commit",
                               "AddVisual layer view1", "Commit"}));
  log->lines.clear();
  webView2.windowMinimised();
  EXPECT_EQ(log->lines, (Lines{"RemoveVisual layer view1", "Commit"}))
      << "a minimised window's views are hidden until a frame places them again";
  webView2.place(7, {10, 20}, Visibility::shown);
  log->lines.clear();
  instance.reset();
  webView2.place(7, {10, 20}, Visibility::shown);
  EXPECT_EQ(log->lines, (Lines{"RemoveVisual layer view1", "Commit"}))
      << "a closed view leaves the tree and is no longer placed";
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
