// The real adapter on the stand-in runtime: a hidden window, the thread's message loop, the
// stand-in's script file and its log. Each test waits for the marker it needs (a log line, an
// event); the deadline only keeps a broken run from hanging.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "browser_plugin/webview2/adapter/environment.h"
#include "browser_plugin/webview2/adapter/event_handlers.h"
#include "browser_plugin/webview2/adapter/webview2_runtime.h"
#include "hooks/windows/standin_composition.h"
#include "sdk_fakes.h"
#include "toolkit/runtime/test_loop.h"

// After the SDK's headers, which bring windows.h.
#include <uiautomationclient.h>
#include <uiautomationcore.h>

namespace qv::browser_plugin::webview2 {
namespace {

using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// Ties the calls together: createInstance, place and automationProvider must use the same texture
// id to mean the same browser view.
constexpr std::int64_t kTexture = 7;

std::wstring besideTest(const std::wstring& name) {
  // Keeps the directory of the path, with its last backslash, and puts the given name in place of
  // the file name.
  std::wstring path = RuntimeLoader::besideExecutable();
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// Matches a part anywhere in a line, so a short part can also match a longer line. Callers choose
// parts that are distinct enough for their test.
bool contains(const Lines& lines, const std::string& part) {
  for (const auto& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

HWND makeParent() {
  // Runs once in the process, since registering the same window class name a second time fails and
  // each test makes its own parent.
  static const bool registered = [] {
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"QvStandInTestParent";
    return RegisterClassW(&type) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, L"QvStandInTestParent", L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class StandIn : public ::testing::Test {
 public:
  StandIn() {
    // The runtime serves a single-threaded apartment only, as the program's UI thread is.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The counter gives each test in this process a folder of its own. Without it a test could
    // find its marker in the log of the test before.
    static int session = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"qv-standin-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++session);
    CreateDirectoryW(folder_.c_str(), nullptr);
    script_ = folder_ + L"\\script.txt";
    log_ = folder_ + L"\\log.txt";
    // Wine reuses process ids: a folder of an earlier run may still hold its files.
    DeleteFileW(log_.c_str());
    // Creates the script, or empties one left by an earlier run, because command() only ever
    // appends.
    std::ofstream(script_.c_str()).flush();
    SetEnvironmentVariableW(L"QV_STANDIN_SCRIPT", script_.c_str());
    SetEnvironmentVariableW(L"QV_STANDIN_LOG", log_.c_str());
    // A null value removes the variable. Some tests set these options, and the environment is
    // shared by the whole process, so they would otherwise carry over into the next test.
    SetEnvironmentVariableW(L"QV_STANDIN_AUTOCOMPLETE", nullptr);
    SetEnvironmentVariableW(L"QV_STANDIN_NO_RUNTIME", nullptr);
    SetEnvironmentVariableW(L"QV_STANDIN_COLOUR", nullptr);
    parent = makeParent();
    host = std::make_shared<hooks::StandInComposition>(parent);
    runtime = std::make_unique<WebView2Runtime>(besideTest(L"webview2_standin.dll"),
                                                folder_ + L"\\profile", host);
  }
  ~StandIn() override {
    // The browser goes first, while the runtime, the window and the message loop still exist. The
    // turns in between let its pending messages and tasks run out. The host and the window follow,
    // and COM is left last, after the objects that use it.
    instance.reset();
    pumpTurns();
    runtime.reset();
    host.reset();
    DestroyWindow(parent);
    CoUninitialize();
  }

  // Dispatches the thread's messages and runs the adapter's tasks until the condition holds.
  bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each round empties the message queue, runs the queued tasks and only then tests the
    // condition, so a condition met just at the deadline still counts. The wait that ends a round
    // lasts at most 50 ms, so a change that sends no message, such as a new line in the log file,
    // is noticed too.
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      loop.runUntilIdle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Woken by the next message: the stand-in's poll timer ticks while it has work.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  // A single round with no condition and no waiting, for teardown, where there is nothing left to
  // wait for.
  void pumpTurns() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    loop.runUntilIdle();
  }

  Lines logLines() const {
    // Reads the whole file again on each call, so the result holds all lines since the test began
    // and not just the new ones.
    Lines lines;
    std::ifstream file(log_.c_str());
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  // A line logged earlier also satisfies the wait at once. A test that repeats a step must count
  // lines or use a different marker.
  bool waitForLog(const std::string& part) {
    return pumpUntil([&] { return contains(logLines(), part); });
  }
  bool waitForEvent(const std::string& part) {
    return pumpUntil([&] { return contains(*events->seen, part); });
  }
  void command(const std::string& line) {
    std::ofstream(script_.c_str(), std::ios::app) << line << '\n';
  }

  void makeReady() {
    // Creation completes only while the loop is pumped. A completed ready() may also hold a
    // failure, so both are checked.
    instance = runtime->createInstance(kTexture, events);
    ASSERT_TRUE(pumpUntil([&] { return instance->ready().isComplete(); }));
    ASSERT_FALSE(instance->ready().failed());
  }
  void navigateAndComplete(const std::string& url) {
    instance->navigate(url);
    // The navigation must be under way before the command can complete it. Since the log keeps old
    // lines, this wait is meant for the first navigation of a test.
    ASSERT_TRUE(waitForLog("event HistoryChanged"));
    command("complete-navigation");
    ASSERT_TRUE(waitForEvent("completed"));
  }

  // A browser made without the adapter, for what the adapter does not use.
  void makeOwnBrowser(ComPtr<ICoreWebView2Controller>& controller, ComPtr<ICoreWebView2>& view) {
    // Uses a loader and an environment of its own, apart from the fixture's runtime. A failed
    // ASSERT ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    auto loader = std::make_shared<RuntimeLoader>(besideTest(L"webview2_standin.dll"));
    Environment environment(loader, L"profile");
    auto created = environment.get();
    ASSERT_TRUE(pumpUntil([&] { return created.isComplete(); }));
    auto environment3 =
        query<ICoreWebView2Environment3>(created.peek(), IID_ICoreWebView2Environment3, "env");
    // The handler passed below completes this, and pending() turns it into something pumpUntil can
    // poll. The callback arrives through the message loop, so a blocking wait would never end.
    runtime::Completer<ComPtr<ICoreWebView2CompositionController>> done;
    ASSERT_EQ(environment3->CreateCoreWebView2CompositionController(
                  parent, makeCom<CompositionControllerCreated>(done, "create").get()),
              S_OK);
    auto made = done.pending();
    ASSERT_TRUE(pumpUntil([&] { return made.isComplete(); }));
    controller =
        query<ICoreWebView2Controller>(made.peek(), IID_ICoreWebView2Controller, "controller");
    ASSERT_EQ(controller->get_CoreWebView2(view.put()), S_OK);
  }

  // The stand-in's view: a window the parent owns.
  HWND viewWindow() const {
    // Goes through the top-level windows of this class, each search starting after the last one
    // found. The owner check leaves out views that belong to some other parent; with no match the
    // result is null.
    for (HWND w = FindWindowExW(nullptr, nullptr, L"QvStandInView", nullptr); w;
         w = FindWindowExW(nullptr, w, L"QvStandInView", nullptr)) {
      if (GetWindow(w, GW_OWNER) == parent) return w;
    }
    return nullptr;
  }
  RECT placeOf(HWND window) const {
    RECT rect{};
    GetWindowRect(window, &rect);
    // A RECT is passed as two points, its corners, so one call turns both from screen into parent
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  static std::string titleOf(HWND window) {
    // Room for 15 characters and the ending zero, which is enough for a title such as "#3a9f6e"; a
    // longer one is cut.
    char text[16] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  static bool shown(HWND window) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
  }

  // Declared first and so destroyed last among the members, after the objects whose tasks it runs.
  runtime::TestLoop loop;
  HWND parent = nullptr;
  std::shared_ptr<hooks::StandInComposition> host;
  std::unique_ptr<WebView2Runtime> runtime;
  // Shared with the browser instance; the fixture's own reference keeps the record readable after
  // the instance is gone.
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  std::unique_ptr<BrowserInstance> instance;

 private:
  std::wstring folder_;
  std::wstring script_;
  std::wstring log_;
};

TEST_F(StandIn, MakesTheBrowserThroughTheLoopAndNavigatesOnlyWhenTold) {
  EXPECT_EQ(runtime->version(), "120.0.0.0-standin");
  instance = runtime->createInstance(kTexture, events);
  // Nothing is handed over inside the call that asked for it.
  EXPECT_FALSE(instance->ready().isComplete());
  ASSERT_TRUE(pumpUntil([&] { return instance->ready().isComplete(); }));
  ASSERT_FALSE(instance->ready().failed());
  const Lines made = logLines();
  EXPECT_TRUE(contains(made, "completion CreateCoreWebView2EnvironmentWithOptions ok"));
  EXPECT_TRUE(contains(made, "completion CreateCoreWebView2CompositionController ok"));
  EXPECT_TRUE(contains(made, "call put_RootVisualTarget visual => ok"));

  instance->navigate("https://quorvane.example/");
  // The call only starts the navigation. Its events come through the message loop, which has not
  // run since.
  EXPECT_TRUE(events->seen->empty());
  ASSERT_TRUE(waitForLog("event HistoryChanged"));
  EXPECT_TRUE(contains(*events->seen, "navigationStarting https://quorvane.example/"));
  EXPECT_TRUE(contains(*events->seen, "source https://quorvane.example/"));
  // Without the command (or the automatic option) the navigation stays open.
  command("title marker");
  ASSERT_TRUE(waitForEvent("title marker"));
  EXPECT_FALSE(contains(*events->seen, "completed"));

  command("complete-navigation");
  ASSERT_TRUE(waitForEvent("completed"));
  EXPECT_TRUE(contains(logLines(), "event NavigationCompleted success handlers=1"));
}

TEST_F(StandIn, AutomaticCompletionNeedsNoCommand) {
  // Set after the fixture cleared it but before the browser is made.
  SetEnvironmentVariableW(L"QV_STANDIN_AUTOCOMPLETE", L"1");
  makeReady();
  instance->navigate("https://quorvane.example/auto");
  EXPECT_TRUE(waitForEvent("completed"));
}

TEST_F(StandIn, FailedNavigationsCarryTheStatusAsGiven) {
  makeReady();
  // Statuses of the SDK's enumeration and past its end reach the channel side unchanged.
  const struct {
    const char* command;
    const char* seen;
  } cases[] = {
      {"fail-navigation 7", "completed with error 7"},
      {"fail-navigation 9999", "completed with error 9999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    instance->navigate("https://quorvane.example/fails");
    // The log keeps the line of the earlier round, so the lines are counted. The distance from the
    // start of the table is the round's index: round 0 needs more than 0 lines, round 1 more than
    // 1, and only then is this round's navigation open.
    ASSERT_TRUE(pumpUntil([&] {
      const Lines log = logLines();
      return std::count(log.begin(), log.end(), std::string("event HistoryChanged handlers=1")) >
             static_cast<long>(&c - cases);
    }));
    command(c.command);
    EXPECT_TRUE(waitForEvent(c.seen));
  }
}

TEST_F(StandIn, ScriptCommandsReachTheChannelSide) {
  makeReady();
  navigateAndComplete("https://quorvane.example/");
  const std::string huge(100000, 'x');
  const struct {
    std::string command;
    std::string seen;
    std::string logged;
  } cases[] = {
      {"web-message {\"kind\":\"hello\"}", "message {\"kind\":\"hello\"}",
       "event WebMessageReceived"},
      {"web-message-huge 100000", "message \"" + huge + "\"", "bytes=100002"},
      {"cursor 32649", "cursor 32649", "event CursorChanged 32649"},
      {"title A title", "title A title", "event DocumentTitleChanged A title"},
      {"new-window https://elsewhere.example/", "newWindow https://elsewhere.example/",
       "outcome NewWindowRequested"},
      {"download https://quorvane.example/files/report.pdf",
       "download starts https://quorvane.example/files/report.pdf",
       "outcome DownloadStarting saves C:\\Downloads\\file (1).zip dialog=hidden"},
      {"renderer-exit", "processFailed", "event ProcessFailed kind=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    command(c.command);
    EXPECT_TRUE(waitForEvent(c.seen));
    EXPECT_TRUE(waitForLog(c.logged));
  }
  // The match is case-sensitive, so the expected "processFailed" does not count here; a lower-case
  // "failed" would come from some other report.
  EXPECT_FALSE(contains(*events->seen, "failed"));
}

TEST_F(StandIn, BadInputIsNoCrash) {
  makeReady();
  // The command has no argument, and an empty message must still come through as an event.
  command("web-message");
  ASSERT_TRUE(waitForEvent("message "));
  // A process kind past the enumeration's end is one the runtime restarts by itself.
  command("process-failed-kind 77");
  ASSERT_TRUE(waitForLog("event ProcessFailed kind=77"));
  command("title after");
  // The title follows the process failure in the script, so once it has arrived a forwarded
  // "processFailed" would have been seen already.
  ASSERT_TRUE(waitForEvent("title after"));
  EXPECT_FALSE(contains(*events->seen, "processFailed"));
  for (const char* bad : {"fail-navigation many", "cursor", "colour 12345g", "no-such-command"}) {
    command(bad);
  }
  // Commands are served in the order of the file, so the error for the last one means the other
  // three have been handled as well.
  EXPECT_TRUE(waitForLog("error unknown command no-such-command"));
  const Lines log = logLines();
  // Searching backwards from position 0 tests for a prefix. Each of the four bad commands must
  // leave exactly one error line.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.rfind("error ", 0) == 0; }),
            4);
}

TEST_F(StandIn, AnEventOnItsWayWhenTheBrowserClosesStillArrives) {
  makeReady();
  command("event-after-close");
  ASSERT_TRUE(waitForLog("armed event-after-close"));
  instance.reset();
  EXPECT_TRUE(waitForLog("event NavigationCompleted after-close handlers=1"));
}

// The window's origin moves the visual; the view shows there at the size it was given.
TEST_F(StandIn, PaintsWhereTheVisualIsAtTheSizeOfTheBounds) {
  makeReady();
  instance->setBounds(PixelSize{200, 100}, 1.0);
  runtime->place(kTexture, PixelPoint{30, 40}, Visibility::shown);
  // The colour painted before any colour command. The view repeats it in its window title, so the
  // test can check it without reading pixels.
  ASSERT_TRUE(waitForLog("paint 3a9f6e"));
  ASSERT_TRUE(pumpUntil([&] { return viewWindow() && shown(viewWindow()); }));
  const RECT place = placeOf(viewWindow());
  EXPECT_EQ(place.left, 30);
  EXPECT_EQ(place.top, 40);
  EXPECT_EQ(place.right - place.left, 200);
  EXPECT_EQ(place.bottom - place.top, 100);
  EXPECT_EQ(titleOf(viewWindow()), "#3a9f6e");

  command("colour 112233");
  ASSERT_TRUE(waitForLog("paint 112233"));
  EXPECT_EQ(titleOf(viewWindow()), "#112233");

  // The position is the same as before, so the visibility alone must take the view off the screen.
  runtime->place(kTexture, PixelPoint{30, 40}, Visibility::hidden);
  EXPECT_TRUE(pumpUntil([&] { return !shown(viewWindow()); }));
}

TEST_F(StandIn, ThePagesAutomationProviderIsTheStandInsDocumentWhileItsBrowserRuns) {
  EXPECT_FALSE(runtime->automationProvider(kTexture)) << "no view yet";
  makeReady();
  instance->setBounds(PixelSize{200, 100}, 1.0);
  runtime->place(kTexture, PixelPoint{30, 40}, Visibility::shown);
  // The view must be on screen first, because its window rectangle is compared with the provider's
  // below.
  ASSERT_TRUE(pumpUntil([&] { return viewWindow() && shown(viewWindow()); }));

  const auto page = runtime->automationProvider(kTexture).as<IRawElementProviderSimple>();
  ASSERT_TRUE(page);
  EXPECT_TRUE(contains(logLines(), "call get_AutomationProvider => ok"));
  EXPECT_FALSE(runtime->automationProvider(kTexture + 1)) << "a texture no view has";
  // Returns the result code with the value as text, so strings and integers compare the same way.
  // Any other type gives an empty text. The text is copied before VariantClear releases the string
  // that the provider allocated.
  auto read = [&](PROPERTYID property) {
    VARIANT value;
    VariantInit(&value);
    const HRESULT result = page->GetPropertyValue(property, &value);
    std::wstring text = value.vt == VT_BSTR ? value.bstrVal
                        : value.vt == VT_I4 ? std::to_wstring(value.lVal)
                                            : L"";
    VariantClear(&value);
    return std::make_pair(result, text);
  };
  const auto [named, name] = read(UIA_NamePropertyId);
  EXPECT_EQ(named, S_OK);
  EXPECT_EQ(name.rfind(L"Stand-in page ", 0), 0u);
  // 50030 is UI Automation's control type for a document.
  EXPECT_EQ(read(UIA_ControlTypePropertyId), std::make_pair(S_OK, std::wstring(L"50030")));
  const auto fragment = page.as<IRawElementProviderFragment>();
  ASSERT_TRUE(fragment);
  EXPECT_TRUE(page.as<IRawElementProviderFragmentRoot>()) << "the root of the page's own tree";
  UiaRect box{};
  ASSERT_EQ(fragment->get_BoundingRectangle(&box), S_OK);
  RECT onScreen{};
  // The provider reports screen coordinates, so the comparison uses the window's screen rectangle
  // and not placeOf(), which converts to the parent's. The size is the 200 by 100 given to
  // setBounds.
  GetWindowRect(viewWindow(), &onScreen);
  EXPECT_EQ((std::vector<double>{box.left, box.top, box.width, box.height}),
            (std::vector<double>{static_cast<double>(onScreen.left),
                                 static_cast<double>(onScreen.top), 200, 100}));

  command("browser-exit");
  ASSERT_TRUE(waitForEvent("processFailed"));
  // After the exit the adapter gives out no provider, while the one this test still holds stays a
  // valid object whose calls fail.
  EXPECT_FALSE(runtime->automationProvider(kTexture));
  EXPECT_EQ(read(UIA_NamePropertyId).first, static_cast<HRESULT>(0x80040201))
      << "UIA_E_ELEMENTNOTAVAILABLE for a client that still holds it";
  // 30005 is the number of UIA_NamePropertyId, the property read just above.
  EXPECT_TRUE(contains(logLines(), "call Automation.GetPropertyValue 30005 => 0x80040201"));
}

TEST_F(StandIn, AFailedCommitIsReportedAndTheNextCommitCatchesUp) {
  makeReady();
  instance->setBounds(PixelSize{200, 100}, 1.0);
  runtime->place(kTexture, PixelPoint{0, 0}, Visibility::shown);
  ASSERT_TRUE(pumpUntil([&] { return viewWindow() && shown(viewWindow()); }));
  // From here each commit fails with this code until S_OK is set again. The adapter must not throw
  // from place(); it reports the failure as an event that names Commit.
  host->failCommits(E_FAIL);
  EXPECT_NO_THROW(runtime->place(kTexture, PixelPoint{0, 0}, Visibility::hidden));
  ASSERT_TRUE(waitForEvent("Commit"));
  // What was not committed is not on screen yet: the view still shows.
  command("title marker");
  ASSERT_TRUE(waitForEvent("title marker"));
  EXPECT_TRUE(shown(viewWindow()));
  host->failCommits(S_OK);
  // No separate retry is needed: this commit also carries the hidden state that the failed one
  // left behind.
  runtime->place(kTexture, PixelPoint{5, 5}, Visibility::hidden);
  EXPECT_TRUE(pumpUntil([&] { return !shown(viewWindow()); }));
}

TEST_F(StandIn, ScriptDialogOutcomeWaitsForTheDeferral) {
  // The adapter turns the runtime's own dialogs off and holds the page until its answer.
  makeReady();
  command("script-dialog prompt Name?");
  ASSERT_TRUE(waitForEvent("dialog 2 "));
  EXPECT_TRUE(waitForLog("deferral ScriptDialogOpening taken"));
  // The adapter holds the deferral until dialogAnswer completes, so no outcome may be logged
  // before that.
  EXPECT_FALSE(contains(logLines(), "outcome ScriptDialogOpening"));
  events->dialogAnswer.complete({JsDialogChoice::accept, "Ann"});
  ASSERT_TRUE(waitForLog("outcome ScriptDialogOpening prompt accepted=1 result=Ann"));
  // Drops the adapter's browser, so the rest of the test works with the one made below.
  instance.reset();

  // A host of our own on the same runtime turns them off and defers its answer.
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  ASSERT_NO_FATAL_FAILURE(makeOwnBrowser(controller, view));
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(view->get_Settings(settings.put()), S_OK);
  ASSERT_EQ(settings->put_AreDefaultScriptDialogsEnabled(FALSE), S_OK);

  struct Dialogs final : ComObject<ICoreWebView2ScriptDialogOpeningEventHandler,
                                   IID_ICoreWebView2ScriptDialogOpeningEventHandler> {
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*,
                                     ICoreWebView2ScriptDialogOpeningEventArgs* args) override {
      // The deferral keeps the dialog open after Invoke returns. The arguments are held as well,
      // because the test answers through them later.
      std::ignore = args->GetDeferral(deferral.put());
      held = ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs>::share(args);
      return S_OK;
    }
    ComPtr<ICoreWebView2Deferral> deferral;
    ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs> held;
  };
  auto dialogs = makeCom<Dialogs>();
  EventRegistrationToken token{};
  ASSERT_EQ(view->add_ScriptDialogOpening(dialogs.get(), &token), S_OK);

  command("script-dialog confirm Leave?");
  // Invoke sets held after it has asked for the deferral, so once held is set the deferral can be
  // checked too.
  ASSERT_TRUE(pumpUntil([&] { return static_cast<bool>(dialogs->held); }));
  ASSERT_TRUE(dialogs->deferral);
  LPWSTR message = nullptr;
  ASSERT_EQ(dialogs->held->get_Message(&message), S_OK);
  EXPECT_STREQ(message, L"Leave?");
  // The string returned by get_Message belongs to the caller and is freed with the COM allocator.
  CoTaskMemFree(message);
  // Accept only records the answer. The outcome is settled by completing the deferral, as the
  // checks before and after Complete show.
  EXPECT_EQ(dialogs->held->Accept(), S_OK);
  // Later commands are served while the dialog's outcome still waits.
  command("title later");
  ASSERT_TRUE(waitForLog("event DocumentTitleChanged later"));
  EXPECT_FALSE(contains(logLines(), "outcome ScriptDialogOpening confirm"));

  ASSERT_EQ(dialogs->deferral->Complete(), S_OK);
  EXPECT_TRUE(waitForLog("outcome ScriptDialogOpening confirm accepted=1"));
  // Once settled, the answer cannot change and the deferral cannot complete twice.
  EXPECT_EQ(dialogs->held->Accept(), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  EXPECT_EQ(dialogs->deferral->Complete(), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));

  ASSERT_EQ(view->remove_ScriptDialogOpening(token), S_OK);
  command("script-dialog prompt Again");
  // The dialog event is still raised after the handler is removed, and the count of 0 shows that
  // the token took out the right one.
  ASSERT_TRUE(waitForLog("event ScriptDialogOpening prompt Again handlers=0"));
  EXPECT_EQ(controller->Close(), S_OK);
}

TEST_F(StandIn, AfterTheBrowserExitedTheAdapterCallsNothingAndMakesItAnewOnNavigation) {
  makeReady();
  instance->setBounds(PixelSize{200, 100}, 1.0);
  command("browser-exit");
  ASSERT_TRUE(waitForEvent("processFailed"));
  // There is no browser to resize now, so the size is only remembered for the next one.
  EXPECT_NO_THROW(instance->setBounds(PixelSize{300, 200}, 1.0));
  EXPECT_NO_THROW(runtime->place(kTexture, PixelPoint{10, 10}, Visibility::shown));
  EXPECT_NO_THROW(runtime->place(kTexture, PixelPoint{10, 10}, Visibility::hidden));
  // 0x8007139F is ERROR_INVALID_STATE as an HRESULT, the code with which an exited browser refuses
  // calls. Its absence from the log shows that the adapter did not try.
  EXPECT_FALSE(contains(logLines(), "=> 0x8007139F"));

  instance->navigate("https://quorvane.example/again");
  ASSERT_TRUE(waitForLog("event NavigationStarting https://quorvane.example/again"));
  // Taken once the second navigation has started. By then the log holds two controller
  // completions, the first browser's and the new one's. Bounds are logged as left, top, right,
  // bottom, so the origin (10,10) with the size 300 by 200 reads 10 10 310 210.
  const Lines log = logLines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) {
                            return l.rfind("completion CreateCoreWebView2CompositionController ok",
                                           0) == 0;
                          }),
            2);
  // The new browser takes the size asked for while there was none.
  EXPECT_TRUE(contains(log, "call put_Bounds 10 10 310 210 => ok"));
}

TEST_F(StandIn, AClosedOrExitedBrowserRefusesEveryCall) {
  for (const std::string ending : {"Close", "browser-exit"}) {
    SCOPED_TRACE(ending);
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> view;
    ASSERT_NO_FATAL_FAILURE(makeOwnBrowser(controller, view));
    ComPtr<ICoreWebView2Settings> settings;
    // Fetched while the browser still runs, so that a call on an object obtained earlier can be
    // tried after the end.
    ASSERT_EQ(view->get_Settings(settings.put()), S_OK);
    if (ending == "Close") {
      ASSERT_EQ(controller->Close(), S_OK);
    } else {
      command(ending);
      ASSERT_TRUE(waitForLog("event ProcessFailed browser-exited"));
    }
    // The query itself still succeeds on an ended browser; only the calls that act on it are
    // refused.
    auto composition = controller.tryQuery<ICoreWebView2CompositionController>(
        IID_ICoreWebView2CompositionController);
    ASSERT_TRUE(composition);
    EventRegistrationToken token{};
    // The lambdas refer to this round's browser objects, and nothing is called until the loop
    // below. The calls cover the controller, its composition side, the view and the settings,
    // since each of them must refuse.
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"put_Bounds",
         [&] {
           return controller->put_Bounds(RECT{0, 0, 10, 10});
         }},
        {"put_IsVisible", [&] { return controller->put_IsVisible(TRUE); }},
        {"MoveFocus",
         [&] { return controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }},
        {"put_RootVisualTarget", [&] { return composition->put_RootVisualTarget(nullptr); }},
        {"Navigate", [&] { return view->Navigate(L"https://quorvane.example/"); }},
        {"add_NavigationStarting", [&] { return view->add_NavigationStarting(nullptr, &token); }},
        {"Settings.put_IsScriptEnabled", [&] { return settings->put_IsScriptEnabled(FALSE); }},
    };
    for (const auto& [name, call] : calls) {
      // A refused call must give this exact code and still appear in the log.
      EXPECT_EQ(call(), HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) << name;
      EXPECT_TRUE(contains(logLines(), std::string("call ") + name)) << name;
    }
  }
}

TEST_F(StandIn, WithoutARuntimeThereIsNoVersionAndNoBrowser) {
  SetEnvironmentVariableW(L"QV_STANDIN_NO_RUNTIME", L"1");
  EXPECT_EQ(runtime->version(), std::nullopt);
  instance = runtime->createInstance(kTexture, events);
  // A failure completes ready() too, so the wait ends in either case and failed() tells which it
  // was.
  ASSERT_TRUE(pumpUntil([&] { return instance->ready().isComplete(); }));
  ASSERT_TRUE(instance->ready().failed());
  try {
    // The error is kept as an exception pointer, so it must be thrown again to read its code. An
    // exception of another type passes the catch and fails the test.
    std::rethrow_exception(instance->ready().error());
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), static_cast<std::int32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
  }
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
