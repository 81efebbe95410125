// The runtime's events as our handlers turn them into instance events, with fake senders and
// arguments: what they read, what a failed read becomes, and how long they hold on.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browser_plugin/common/page_dialogs.h"
#include "browser_plugin/webview2/adapter/event_handlers.h"
#include "protocol/web_message.h"
#include "sdk_fakes.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::browser_plugin::webview2 {
namespace {

using testing::FakeCompositionController;
using testing::FakeController;
using testing::FakeDownload;
using testing::FakeDownloadStarting;
using testing::FakeNavigationCompleted;
using testing::FakeNavigationStarting;
using testing::FakeNewWindow;
using testing::FakePermissionRequest;
using testing::FakeProcessFailure;
using testing::FakeScriptDialog;
using testing::FakeSourceChanged;
using testing::FakeWebMessage;
using testing::FakeWebView;
using testing::RecordingEvents;
using Lines = std::vector<std::string>;

// Calls the handlers directly, as the runtime would, and compares what they report with the lines
// that RecordingEvents writes. A fake sender or argument object carries the values to read, or a
// failure code for its reads, and the handler's answer is read back from the same fake. Answers
// given inside the call are checked at once; those that wait for a completer are checked after the
// loop has run. The lines gather in one shared list, so loops that compare row by row clear it
// first. The last tests cover the handlers that complete a pending result.
const std::string kDenied = "0x80070005";

class EventHandlers : public ::testing::Test {
 protected:
  // Declared first and so destroyed last, after the events and the view.
  runtime::TestLoop loop;
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  // A second owner of the list of lines, so a test can still read it after it has let the events
  // go.
  std::shared_ptr<Lines> seen = events->seen;
  ComPtr<FakeWebView> view = makeCom<FakeWebView>();
};

// An event read from the web view that sends it.
struct ViewEvent {
  const char* name;
  // Makes a handler for a single call and invokes it with the view as sender. The events come as a
  // weak pointer, so the same rows can also be run with events that are gone.
  std::function<HRESULT(std::weak_ptr<InstanceEvents>, ICoreWebView2*)> invoke;
  std::string expected;
  const char* read;  // the first read, the one that fails in the failure case
};

// The expected lines are what the fake view says before a test changes it. History, title and full
// screen pass no arguments, since what they report is read from the sender.
const ViewEvent kViewEvents[] = {
    {"source",
     [](auto events, ICoreWebView2* view) {
       return makeCom<SourceChanged>(events)->Invoke(view, makeCom<FakeSourceChanged>().get());
     },
     "source https://example.test/page", "get_Source"},
    {"history",
     [](auto events, ICoreWebView2* view) {
       return makeCom<HistoryChanged>(events)->Invoke(view, nullptr);
     },
     "history back=1 forward=0", "get_CanGoBack"},
    {"title",
     [](auto events, ICoreWebView2* view) {
       return makeCom<DocumentTitleChanged>(events)->Invoke(view, nullptr);
     },
     "title A page", "get_DocumentTitle"},
    {"full screen",
     [](auto events, ICoreWebView2* view) {
       return makeCom<FullScreenChanged>(events)->Invoke(view, nullptr);
     },
     "fullScreen entered", "get_ContainsFullScreenElement"},
};

TEST_F(EventHandlers, ReadWhatTheViewSays) {
  for (const ViewEvent& e : kViewEvents) {
    seen->clear();
    EXPECT_EQ(e.invoke(events, view.get()), S_OK) << e.name;
    // Compares the whole list, so a second line would fail as well as a wrong one.
    EXPECT_EQ(*seen, Lines{e.expected}) << e.name;
  }
  // Turns the flags round to show that the lines follow the view and are not fixed; the address
  // stays as it was.
  view->canGoBack = FALSE;
  view->canGoForward = TRUE;
  view->fullScreen = FALSE;
  // Letters outside ASCII show that the title's wide text arrives as UTF-8.
  view->title = L"Ünïcödé";
  seen->clear();
  for (const ViewEvent& e : kViewEvents) e.invoke(events, view.get());
  EXPECT_EQ(*seen, (Lines{"source https://example.test/page", "history back=0 forward=1",
                          "title Ünïcödé", "fullScreen left"}));
}

TEST_F(EventHandlers, AFailedReadIsAnErrorEventWithItsCodeAndNothingElse) {
  // From here on the view's reads fail with this code. For the source row the line becomes "failed
  // 0x80070005 get_Source failed (0x80070005)": the code first, then the error's text with the
  // name of the read.
  view->failure = E_ACCESSDENIED;
  for (const ViewEvent& e : kViewEvents) {
    seen->clear();
    EXPECT_EQ(e.invoke(events, view.get()), S_OK) << "nothing goes back into the runtime";
    EXPECT_EQ(*seen, Lines{"failed " + kDenied + " " + e.read + " failed (" + kDenied + ")"})
        << e.name;
  }
}

TEST_F(EventHandlers, NothingIsDeliveredOnceTheEventsAreGone) {
  // Taken before the reset, which drops the only owner: the handlers then hold a pointer that no
  // longer leads anywhere, and still have to answer S_OK.
  std::weak_ptr<InstanceEvents> gone = events;
  events.reset();
  for (const ViewEvent& e : kViewEvents) EXPECT_EQ(e.invoke(gone, view.get()), S_OK);
  EXPECT_TRUE(seen->empty());
}

TEST_F(EventHandlers, AMissingSenderOrArgumentIsAnError) {
  auto handler = makeCom<NavigationCompleted>(events);
  handler->Invoke(view.get(), nullptr);
  handler->Invoke(nullptr, makeCom<FakeNavigationCompleted>().get());
  // Both cases give E_POINTER under a general text, as there was no object whose read could be
  // named.
  const std::string missing = "failed 0x80004003 Reading an event failed (0x80004003)";
  EXPECT_EQ(*seen, (Lines{missing, missing}));
}

TEST_F(EventHandlers, NavigationsStartAndCompleteWithTheirErrorStatus) {
  makeCom<NavigationStarting>(events)->Invoke(view.get(), makeCom<FakeNavigationStarting>().get());
  auto completed = makeCom<NavigationCompleted>(events);
  // One arguments object serves three calls and is changed in between: a success, then a failure
  // with its status, then reads that fail. The last stops at the first read, get_IsSuccess, so no
  // "completed" line goes with the error.
  auto args = makeCom<FakeNavigationCompleted>();
  completed->Invoke(view.get(), args.get());
  args->success = FALSE;
  args->status = COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
  completed->Invoke(view.get(), args.get());
  args->failure = E_ACCESSDENIED;
  completed->Invoke(view.get(), args.get());
  EXPECT_EQ(*seen,
            (Lines{"navigationStarting https://q.example/", "completed", "completed with error 9",
                   "failed " + kDenied + " get_IsSuccess failed (" + kDenied + ")"}));
}

TEST_F(EventHandlers, ANavigationTheInstanceRefusesIsCancelledBeforeItIsSent) {
  auto handler = makeCom<NavigationStarting>(events);
  struct Case {
    std::wstring uri;
    BOOL redirected;
    HRESULT userInitiated;  // S_OK: the user's; S_FALSE: the page's; a failure: unknown
    NavigationAction answer;
    // Empty means that the handler never set Cancel, which is not the same as setting it to FALSE.
    std::optional<BOOL> cancel;
    std::string seen;
  } cases[] = {
      {L"https://q.example/a", FALSE, S_FALSE, NavigationAction::proceed, std::nullopt,
       "navigationStarting https://q.example/a"},
      {L"https://outside.example/", FALSE, S_OK, NavigationAction::cancel, TRUE,
       "navigationStarting https://outside.example/ by the user"},
      {L"https://outside.example/", TRUE, E_NOTIMPL, NavigationAction::cancel, TRUE,
       "navigationStarting https://outside.example/ redirected"},
  };
  for (const auto& c : cases) {
    seen->clear();
    auto args = makeCom<FakeNavigationStarting>();
    args->uri = c.uri;
    args->redirected = c.redirected;
    args->userInitiated = c.userInitiated;
    // Has to be in place before Invoke: the answer is needed inside the call, and the check below
    // follows without running the loop.
    events->navigationAnswer = c.answer;
    EXPECT_EQ(handler->Invoke(view.get(), args.get()), S_OK);
    EXPECT_EQ(args->cancel, c.cancel) << c.seen;
    EXPECT_EQ(*seen, Lines{c.seen});
  }
  // A navigation whose address cannot be read is an error, never let through unread.
  auto unreadable = makeCom<FakeNavigationStarting>();
  unreadable->failure = E_ACCESSDENIED;
  seen->clear();
  handler->Invoke(view.get(), unreadable.get());
  // Cancelled although the events were never asked: the only line is the error, with no
  // "navigationStarting" before it.
  EXPECT_EQ(unreadable->cancel, TRUE);
  EXPECT_EQ(*seen, Lines{"failed " + kDenied + " get_Uri failed (" + kDenied + ")"});
}

TEST_F(EventHandlers, WebMessagesArriveAsTheirJsonUpToTheLimitWhichIsMeasuredFirst) {
  auto message = makeCom<FakeWebMessage>();
  auto handler = makeCom<WebMessageReceived>(events);
  handler->Invoke(view.get(), message.get());
  // The limit counts bytes of UTF-8, while the runtime hands over UTF-16, so the lengths below are
  // worked out in bytes. The first text has limit / 2 - 1 letters of two bytes and two quotes of
  // one, which makes exactly the limit and still passes.
  const std::size_t limit = protocol::kMaxWebMessageBytes;
  // "é" is two bytes of UTF-8 in one unit, a pair of surrogates four in two.
  message->json = L"\"" + std::wstring(limit / 2 - 1, L'\u00e9') + L"\"";
  handler->Invoke(view.get(), message.get());
  // One letter more: limit / 2 letters make the limit by themselves, and the two quotes bring it
  // to limit + 2, the size reported below.
  message->json = L"\"" + std::wstring(limit / 2, L'\u00e9') + L"\"";
  handler->Invoke(view.get(), message.get());
  // Only the last of the high surrogates has a partner, the low one at the end, and that pair
  // takes four bytes. The other limit - 1 stand alone at three bytes each, which gives (limit - 1)
  // * 3 + 4.
  message->json = std::wstring(limit, L'\xD83D') + L"\xDE00";
  handler->Invoke(view.get(), message.get());
  ASSERT_EQ(seen->size(), 4u);
  EXPECT_EQ((*seen)[0], R"(message {"kind":"hello"})");
  // The line's own prefix is taken into account, so the message itself is exactly as long as the
  // limit: nothing was cut.
  EXPECT_EQ((*seen)[1].size(), std::string("message ").size() + limit);
  EXPECT_EQ((*seen)[2], "message too large " + std::to_string(limit + 2));
  EXPECT_EQ((*seen)[3], "message too large " + std::to_string((limit - 1) * 3 + 4))
      << "unpaired surrogates count as the replacement character";
}

TEST_F(EventHandlers, TheCursorIsTheControllersSystemCursor) {
  auto controller = makeCom<FakeCompositionController>();
  auto handler = makeCom<CursorChanged>(events);
  handler->Invoke(controller.get(), nullptr);
  // Zero is passed on like any other id, neither dropped nor treated as an error.
  controller->systemCursorId = 0;
  handler->Invoke(controller.get(), nullptr);
  EXPECT_EQ(*seen, (Lines{"cursor 32649", "cursor 0"}));
}

TEST_F(EventHandlers, EachFocusHandlerReportsItsOwnChange) {
  auto controller = makeCom<FakeController>();
  // What is reported comes from the value given when the handler is made, not from the controller
  // or the arguments; one handler is needed for each direction.
  makeCom<FocusChanged>(events, protocol::Focus::gained)->Invoke(controller.get(), nullptr);
  makeCom<FocusChanged>(events, protocol::Focus::lost)->Invoke(controller.get(), nullptr);
  EXPECT_EQ(*seen, (Lines{"focus gained", "focus lost"}));
}

// The browser's own back keys are off; these reach the shell's back handling instead.
TEST_F(EventHandlers, TheBackKeysInThePageAskTheShellToGoBackAndEscapeIsTold) {
  using testing::FakeAcceleratorKey;
  constexpr auto down = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
  constexpr auto systemDown = COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
  constexpr auto up = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  // One key event as the runtime describes it. The alt and repeated fields go into the key status
  // as IsMenuKeyDown and WasKeyDown.
  struct Row {
    const char* name;
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    UINT key;
    BOOL alt;
    BOOL repeated;
    const char* told;  // null: nothing
  };
  // Only a first press counts: releases, repeats and unknown kinds tell nothing. The Back key
  // works by itself, while Left needs Alt, or moving the caret in a text field would leave the
  // page.
  const Row rows[] = {
      {"the Back key", down, VK_BROWSER_BACK, FALSE, FALSE, "back"},
      {"Alt+Left", systemDown, VK_LEFT, TRUE, FALSE, "back"},
      {"Left alone moves the caret", down, VK_LEFT, FALSE, FALSE, nullptr},
      {"Alt+Left held: once", systemDown, VK_LEFT, TRUE, TRUE, nullptr},
      {"the Back key let go", up, VK_BROWSER_BACK, FALSE, FALSE, nullptr},
      {"Alt+Right", systemDown, VK_RIGHT, TRUE, FALSE, nullptr},
      {"an unknown kind", static_cast<COREWEBVIEW2_KEY_EVENT_KIND>(77), VK_BROWSER_BACK, FALSE,
       FALSE, nullptr},
      {"Escape", down, VK_ESCAPE, FALSE, FALSE, "escape"},
      {"Escape held: once", down, VK_ESCAPE, FALSE, TRUE, nullptr},
      {"Escape let go", up, VK_ESCAPE, FALSE, FALSE, nullptr},
  };
  for (const Row& row : rows) {
    seen->clear();
    auto args = makeCom<FakeAcceleratorKey>();
    args->kind = row.kind;
    args->key = row.key;
    args->status.IsMenuKeyDown = row.alt;
    args->status.WasKeyDown = row.repeated;
    makeCom<AcceleratorKeyPressed>(events)->Invoke(makeCom<testing::FakeController>().get(),
                                                   args.get());
    EXPECT_EQ(*seen, row.told ? Lines{row.told} : Lines{}) << row.name;
    // Escape stays the runtime's too: it takes its page out of full screen.
    const bool back = row.told && std::string(row.told) == "back";
    // Only a key that meant back is marked as handled; for the rest the handler leaves the flag
    // unset.
    EXPECT_EQ(args->handled, back ? std::optional<BOOL>(TRUE) : std::nullopt) << row.name;
  }
}

TEST_F(EventHandlers, TabbingOutOfThePageGoesRoundIntoItAgainAfterTheEvent) {
  using testing::FakeMoveFocusRequest;
  // An empty handled means that the handler did not touch the request; moves are the focus moves
  // the controller is then asked for.
  struct Row {
    COREWEBVIEW2_MOVE_FOCUS_REASON reason;
    std::optional<BOOL> handled;
    std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON> moves;
  };
  // Next and previous go back in with the same reason, so the direction of tabbing is kept. A
  // programmatic or unknown reason is left alone.
  const Row rows[] = {
      {COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT, TRUE, {COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT}},
      {COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS, TRUE, {COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS}},
      {COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC, std::nullopt, {}},
      {static_cast<COREWEBVIEW2_MOVE_FOCUS_REASON>(77), std::nullopt, {}},
  };
  for (const Row& row : rows) {
    auto controller = makeCom<testing::FakeController>();
    auto request = makeCom<FakeMoveFocusRequest>();
    request->reason = row.reason;
    // The handle to this handler goes at the end of the statement, before the loop runs, so the
    // move that comes later cannot rely on it to keep anything alive.
    makeCom<MoveFocusRequested>(events)->Invoke(controller.get(), request.get());
    EXPECT_EQ(request->handled, row.handled) << row.reason;
    // Checked before the loop runs: the request is already marked as handled, but the move itself
    // has to wait until the runtime's call has returned.
    EXPECT_TRUE(controller->moves.empty()) << "not inside the runtime's call";
    loop.runUntilIdle();
    EXPECT_EQ(controller->moves, row.moves) << row.reason;
  }
  // Focus going round is settled with the controller alone and is not told to the instance.
  EXPECT_TRUE(seen->empty());
}

TEST_F(EventHandlers, OnlyTheBrowserOrThePageDyingFailsTheInstance) {
  struct Row {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    Lines expected;
    Recovery recovery;
  };
  // A dead browser process fails the instance and asks for it to be made again; a dead page
  // process fails it without that. An unresponsive page, the GPU process and a frame's process are
  // not reported at all.
  const Row rows[] = {
      {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
       {"processFailed"},
       Recovery::recreate},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, {"processFailed"}, Recovery::none},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, {}, Recovery::none},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, {}, Recovery::none},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, {}, Recovery::none},
  };
  for (const Row& row : rows) {
    seen->clear();
    // Shared with the handler, which writes its verdict here. It starts as none, so recreate can
    // only have come from the handler.
    auto recovery = std::make_shared<Recovery>(Recovery::none);
    auto args = makeCom<FakeProcessFailure>();
    args->kind = row.kind;
    makeCom<ProcessFailed>(events, recovery)->Invoke(view.get(), args.get());
    EXPECT_EQ(*seen, row.expected) << row.kind;
    EXPECT_EQ(*recovery, row.recovery) << row.kind;
  }
}

TEST_F(EventHandlers, ASuppressedWindowIsHandledAndAnOpenedOneLeftToTheRuntime) {
  for (NewWindowAction answer : {NewWindowAction::open, NewWindowAction::suppress}) {
    events->newWindowAnswer = answer;
    auto args = makeCom<FakeNewWindow>();
    makeCom<NewWindowRequested>(events)->Invoke(view.get(), args.get());
    // The answer is given inside the call. To open the window the handler leaves the flag unset,
    // and to suppress it sets the flag to TRUE.
    EXPECT_EQ(args->handled,
              answer == NewWindowAction::suppress ? std::optional<BOOL>(TRUE) : std::nullopt);
  }
  EXPECT_EQ(*seen, (Lines{"newWindow https://example.test/popup page",
                          "newWindow https://example.test/popup page"}));
}

// Who asked, as the runtime says; a runtime that cannot say counts as the page.
TEST_F(EventHandlers, ANewWindowCarriesWhoAskedForIt) {
  // S_OK is the user and S_FALSE the page. The failure code goes the careful way and counts as the
  // page, without an error line.
  for (HRESULT initiated : {S_OK, S_FALSE, E_NOTIMPL}) {
    auto args = makeCom<FakeNewWindow>();
    args->userInitiated = initiated;
    makeCom<NewWindowRequested>(events)->Invoke(view.get(), args.get());
  }
  EXPECT_EQ(*seen, (Lines{"newWindow https://example.test/popup user",
                          "newWindow https://example.test/popup page",
                          "newWindow https://example.test/popup page"}));
}

TEST_F(EventHandlers, APermissionWaitsDeferredForTheAnswer) {
  struct Row {
    // Gives the answer through the completer that the events hold, after the handler has returned.
    std::function<void(runtime::Completer<PermissionDecision>&)> answer;
    COREWEBVIEW2_PERMISSION_STATE state;
  };
  // An answer that fails counts as a denial, so the page is never left waiting because the one who
  // should decide has gone.
  const Row rows[] = {
      {[](auto& c) { c.complete(PermissionDecision::allow); }, COREWEBVIEW2_PERMISSION_STATE_ALLOW},
      {[](auto& c) { c.complete(PermissionDecision::deny); }, COREWEBVIEW2_PERMISSION_STATE_DENY},
      {[](auto& c) { c.completeError(std::make_exception_ptr(std::runtime_error("gone"))); },
       COREWEBVIEW2_PERMISSION_STATE_DENY},
  };
  for (const Row& row : rows) {
    seen->clear();
    // A fresh completer for each row, since the one before has already been completed.
    events->permissionAnswer = {};
    auto args = makeCom<FakePermissionRequest>();
    makeCom<PermissionRequested>(events)->Invoke(view.get(), args.get());
    EXPECT_EQ(*seen, Lines{"permission https://example.test/ 2 user"});
    // Running the loop with no answer given shows that the request really waits: no state is set
    // and the deferral is still open.
    loop.runUntilIdle();
    EXPECT_EQ(args->state, std::nullopt) << "not before the answer";
    EXPECT_EQ(args->deferral->completions, 0);
    row.answer(events->permissionAnswer);
    // The answer reaches the request through the loop. The state and the completed deferral are
    // checked together, and the deferral may be completed only once.
    loop.runUntilIdle();
    EXPECT_EQ(args->state, row.state);
    EXPECT_EQ(args->deferral->completions, 1);
  }
}

TEST_F(EventHandlers, APermissionKindPastTheKnownOnesIsUnknown) {
  auto args = makeCom<FakePermissionRequest>();
  // A number outside the known kinds is reported as 0 instead of being passed on; the events are
  // still asked.
  args->kind = static_cast<COREWEBVIEW2_PERMISSION_KIND>(999);
  args->byUser = FALSE;
  makeCom<PermissionRequested>(events)->Invoke(view.get(), args.get());
  EXPECT_EQ(*seen, Lines{"permission https://example.test/ 0 page"});
  // Answers the request so that it does not end the test still waiting.
  events->permissionAnswer.complete(PermissionDecision::deny);
  loop.runUntilIdle();
}

TEST_F(EventHandlers, AScriptDialogHoldsThePageUntilItsAnswerWhichTheRuntimeGets) {
  struct Row {
    COREWEBVIEW2_SCRIPT_DIALOG_KIND kind;
    std::function<void(runtime::Completer<JsDialogAnswer>&)> answer;
    std::string asked;  // the dialog as the events see it
    // What the runtime is told: accepted or not, and a result text only where one was handed over.
    bool accepted;
    std::optional<std::wstring> result;
  };
  const std::string from = " https://example.test:8443 'Sure?' ";
  // Only an accepted prompt hands a text back. A cancelled prompt loses what was typed, an
  // accepted alert has no text to give, and an answer that fails counts as no.
  const Row rows[] = {
      {COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT,
       [](auto& c) {
         c.complete({JsDialogChoice::accept, {}});
       },
       "dialog 0" + from + "''", true, std::nullopt},
      {COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM,
       [](auto& c) {
         c.complete({JsDialogChoice::cancel, {}});
       },
       "dialog 1" + from + "''", false, std::nullopt},
      {COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT,
       [](auto& c) {
         // The answer is UTF-8 and the runtime's text UTF-16: the two bytes C3 AB become the
         // single unit 00EB.
         c.complete({JsDialogChoice::accept, "Zo\xC3\xAB"});
       },
       "dialog 2" + from + "'name'", true, L"Zo\u00EB"},
      {COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT,
       [](auto& c) {
         c.complete({JsDialogChoice::cancel, "typed"});
       },
       "dialog 2" + from + "'name'", false, std::nullopt},
      {COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD,
       [](auto& c) { c.completeError(std::make_exception_ptr(std::runtime_error("gone"))); },
       "dialog 3" + from + "''", false, std::nullopt},
  };
  for (const Row& row : rows) {
    seen->clear();
    // The completer of the row before is used up, so each dialog gets a new one.
    events->dialogAnswer = {};
    auto args = makeCom<FakeScriptDialog>();
    args->kind = row.kind;
    makeCom<ScriptDialogOpening>(events)->Invoke(view.get(), args.get());
    EXPECT_EQ(*seen, Lines{row.asked});
    loop.runUntilIdle();
    EXPECT_EQ(args->deferral->completions, 0) << row.asked << ": not before the answer";
    row.answer(events->dialogAnswer);
    loop.runUntilIdle();
    EXPECT_EQ(args->accepted, row.accepted) << row.asked;
    EXPECT_EQ(args->resultText, row.result) << row.asked;
    // Completing the deferral is what lets the page go on, so it has to happen once for each
    // dialog, also when the answer failed.
    EXPECT_EQ(args->deferral->completions, 1) << row.asked;
  }
}

TEST_F(EventHandlers, AScriptDialogThatCannotBeReadIsAnsweredNoAtOnce) {
  struct Row {
    const char* name;
    // Breaks the fake dialog in one way before the handler reads it.
    std::function<void(FakeScriptDialog&)> spoil;
    std::string failure;
  };
  // An unknown kind is turned into an error of its own, 0x80070057, under the name of the read it
  // came from; a failed read keeps the code it failed with.
  const Row rows[] = {
      {"a kind past the known ones",
       [](auto& a) { a.kind = static_cast<COREWEBVIEW2_SCRIPT_DIALOG_KIND>(77); },
       "failed 0x80070057 get_Kind failed (0x80070057)"},
      {"a failed read", [](auto& a) { a.failure = E_ACCESSDENIED; },
       "failed " + kDenied + " get_Kind failed (" + kDenied + ")"},
  };
  for (const Row& row : rows) {
    seen->clear();
    auto args = makeCom<FakeScriptDialog>();
    row.spoil(*args.get());
    makeCom<ScriptDialogOpening>(events)->Invoke(view.get(), args.get());
    EXPECT_EQ(*seen, Lines{row.failure}) << row.name;
    EXPECT_FALSE(args->accepted) << row.name;
    // The loop is not run here: with nobody to ask, the deferral has to be completed inside the
    // call, or the page would hang.
    EXPECT_EQ(args->deferral->completions, 1) << row.name;
  }
}

TEST_F(EventHandlers, AScriptDialogsHugeTextsAreCutAtACharacter) {
  auto args = makeCom<FakeScriptDialog>();
  args->kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT;
  // The message's cut falls between a pair's halves; the default text's inside a three-byte
  // character.
  args->message = std::wstring(kMaxDialogTextBytes - 1, L'a') + L"\U0001F600" + L"tail";
  // Each of these characters takes three bytes, and one more is given than can fit. With a limit
  // of 100, 34 of them would take 102 bytes, so 33 are kept, in 99 bytes.
  args->defaultText = std::wstring(kMaxDialogTextBytes / 3 + 1, L'\u20AC');
  makeCom<ScriptDialogOpening>(events)->Invoke(view.get(), args.get());
  ASSERT_EQ(seen->size(), 1u);
  // The message keeps only its letters, one byte short of the limit: the character after them
  // needs four bytes and is left out whole, and the tail with it.
  const std::string expected =
      "dialog 2 https://example.test:8443 '" + std::string(kMaxDialogTextBytes - 1, 'a') + "' '";
  EXPECT_EQ(seen->front().substr(0, expected.size()), expected);
  const std::string defaultText = seen->front().substr(expected.size());
  std::string euros;
  for (std::size_t i = 0; i < kMaxDialogTextBytes / 3; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ(defaultText, euros + "'") << "whole characters only";
  // Gives the waiting dialog its answer, so that nothing is left open when the test ends.
  events->dialogAnswer.complete({JsDialogChoice::cancel, {}});
  loop.runUntilIdle();
}

TEST_F(EventHandlers, ADownloadGoesWhereThePluginSaysAndIsFollowedToItsEnd) {
  auto args = makeCom<FakeDownloadStarting>();
  // Refers to the operation inside the arguments, so it is good only while args is held.
  FakeDownload& download = *args->operation.get();
  makeCom<DownloadStarting>(events)->Invoke(view.get(), args.get());
  EXPECT_TRUE(args->handled) << "the runtime's own download UI never shows";
  EXPECT_FALSE(args->cancel);
  // The path is the one the plugin's plan names, not the one the runtime suggested, which appears
  // in the first line below.
  EXPECT_EQ(args->resultPath, std::wstring(L"C:\\Downloads\\file (1).zip"));
  // Stops the test if a handler was not registered, as both are called through these handles next.
  ASSERT_TRUE(download.stateHandler);
  ASSERT_TRUE(download.progressHandler);
  download.received = 60;
  download.progressHandler->Invoke(&download, nullptr);
  download.stateHandler->Invoke(&download, nullptr);  // still going: nothing to say
  // From now on the events answer each report with a cancel. The first progress call came before
  // this, so only the second stops the download and the count is 1.
  events->downloadAnswer = DownloadAction::cancel;
  download.progressHandler->Invoke(&download, nullptr);
  EXPECT_EQ(download.cancels, 1) << "the plugin stops it";
  // The end is told by the state handler, with the state as the number after "download": 1 for
  // completed and 2 for interrupted.
  download.state = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
  download.received = 100;
  download.stateHandler->Invoke(&download, nullptr);
  download.state = COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
  download.stateHandler->Invoke(&download, nullptr);
  const std::string file = " https://example.test/file.zip 'C:\\Downloads\\file (1).zip' ";
  // Five lines for six calls: the state change while the download was still going adds none.
  EXPECT_EQ(*seen, (Lines{"download starts https://example.test/file.zip "
                          "'C:\\Users\\u\\Downloads\\file.zip' 100",
                          "download 0" + file + "60/100", "download 0" + file + "60/100",
                          "download 1" + file + "100/100", "download 2" + file + "100/100"}));
}

TEST_F(EventHandlers, ADownloadThePluginRefusesOrThatCannotBeReadIsCancelled) {
  auto refused = makeCom<FakeDownloadStarting>();
  // The plan says cancel and gives no path, so none may be written to the arguments.
  events->downloadPlan = {DownloadAction::cancel, {}};
  makeCom<DownloadStarting>(events)->Invoke(view.get(), refused.get());
  EXPECT_TRUE(refused->cancel);
  EXPECT_TRUE(refused->handled);
  EXPECT_EQ(refused->resultPath, std::nullopt);
  EXPECT_FALSE(refused->operation->stateHandler) << "nothing to follow";
  seen->clear();
  auto unread = makeCom<FakeDownloadStarting>();
  // Only the operation's reads fail, not those of the arguments. The address is then unknown, so
  // the download is cancelled without asking the plugin, and the error is the only line.
  unread->operation->failure = E_ACCESSDENIED;
  makeCom<DownloadStarting>(events)->Invoke(view.get(), unread.get());
  EXPECT_TRUE(unread->cancel);
  EXPECT_EQ(*seen, Lines{"failed " + kDenied + " get_Uri failed (" + kDenied + ")"})
      << "never asked about";
}

// ---- Completions ----

TEST(CompletionHandlers, CompleteWithTheValueOrTheFailureOnce) {
  runtime::TestLoop loop;
  // What the runtime delivers and what should come of it: a value, or no value and the code of the
  // error.
  struct Row {
    HRESULT result;
    LPCWSTR id;
    std::optional<std::string> value;
    std::int32_t code;
  };
  // A failure wins over an id that comes with it, as the third row shows. A success without an id
  // is no success either and becomes E_POINTER.
  const Row rows[] = {
      {S_OK, L"script-1", "script-1", 0},
      {E_ACCESSDENIED, nullptr, std::nullopt, static_cast<std::int32_t>(E_ACCESSDENIED)},
      {E_FAIL, L"ignored", std::nullopt, static_cast<std::int32_t>(E_FAIL)},
      {S_OK, nullptr, std::nullopt, static_cast<std::int32_t>(E_POINTER)},
  };
  for (const Row& row : rows) {
    runtime::Completer<std::string> done;
    auto handler = makeCom<ScriptAdded>(done, "Adding the script");
    EXPECT_EQ(handler->Invoke(row.result, row.id), S_OK);
    // A completer takes one result, so the handler has to swallow a second call; the checks below
    // still find the first result.
    EXPECT_EQ(handler->Invoke(S_OK, L"second"), S_OK) << "a second delivery is ignored";
    auto pending = done.pending();
    ASSERT_TRUE(pending.isComplete());
    if (row.value) {
      EXPECT_EQ(pending.peek(), *row.value);
      continue;
    }
    ASSERT_TRUE(pending.failed());
    try {
      std::rethrow_exception(pending.error());
    } catch (const HResultError& e) {
      EXPECT_EQ(e.code(), row.code);
      // Looks only at the start of the text, since the digits of the code differ from row to row.
      EXPECT_EQ(std::string(e.what()).rfind("Adding the script failed (0x", 0), 0u);
    }
  }
}

TEST(CompletionHandlers, HandBackTheObjectWithAReferenceOfTheirOwn) {
  runtime::TestLoop loop;
  runtime::Completer<ComPtr<ICoreWebView2CompositionController>> done;
  auto controller = makeCom<FakeCompositionController>();
  // The handler is released at the end of this statement, so the controller in the result must be
  // held by a reference of the result's own.
  makeCom<CompositionControllerCreated>(done, "Creating")->Invoke(S_OK, controller.get());
  ASSERT_TRUE(done.pending().isComplete());
  EXPECT_EQ(done.pending().peek().get(), controller.get());
  // Adding and releasing shows the count: 2 goes to 3 and back to 2. Had the result kept only the
  // bare pointer, this would be 1.
  controller->AddRef();
  EXPECT_EQ(controller->Release(), 2u) << "ours and the result's";
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
