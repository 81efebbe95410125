/*
 * Turns the runtime's callbacks into calls on InstanceEvents. Each handle() runs inside
 * EventHandler::Invoke, which has locked the events and turns exceptions into events.failed(), so
 * the bodies simply let check() throw. Verdicts come in two ways: navigations, new windows and
 * downloads are decided before handle() returns, while permissions and script dialogs take a
 * deferral and are settled by a callback that may run later. A download that goes ahead gets two
 * more handlers, which report its progress and its end.
 */
#include "browser_plugin/webview2/adapter/event_handlers.h"

#include "browser_plugin/common/page_dialogs.h"
#include "browser_plugin/webview2/adapter/runtime_text.h"
#include "platform/windows/wide_text.h"
#include "protocol/web_message.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin::webview2 {
namespace {

// Reads one text property as UTF-8. The text is handed to takeText before the result is checked,
// because the check may throw and would otherwise leave behind a text that came with a failure.
template <class Getter>
std::string textOf(Getter get, const char* operation) {
  LPWSTR text = nullptr;
  HRESULT result = get(&text);
  std::string utf8 = takeText(text);
  check(result, operation);
  return utf8;
}

// Who started what the runtime reports; a runtime that cannot say is taken as the page.
template <class Getter>
Initiator initiatorOf(Getter get) {
  BOOL user = FALSE;
  return SUCCEEDED(get(&user)) && user ? Initiator::user : Initiator::page;
}

// Unlike initiatorOf, this throws when the call fails, so the FALSE it starts from never passes
// for an answer.
template <class Getter>
bool flagOf(Getter get, const char* operation) {
  BOOL value = FALSE;
  check(get(&value), operation);
  return value != FALSE;
}

// The state is the caller's word; the rest is read from the operation at this moment. A read that
// fails throws, so no half-filled report goes out.
DownloadReport describe(ICoreWebView2DownloadOperation& operation, DownloadState state) {
  DownloadReport report;
  report.state = state;
  report.url = textOf([&](LPWSTR* t) { return operation.get_Uri(t); }, "get_Uri");
  report.path =
      textOf([&](LPWSTR* t) { return operation.get_ResultFilePath(t); }, "get_ResultFilePath");
  INT64 bytes = 0;
  check(operation.get_BytesReceived(&bytes), "get_BytesReceived");
  report.bytesReceived = bytes;
  INT64 total = 0;
  check(operation.get_TotalBytesToReceive(&total), "get_TotalBytesToReceive");
  report.totalBytes = total;
  return report;
}

// Each report is also a question: the receiver's answer can cancel the download.
void report(InstanceEvents& events, ICoreWebView2DownloadOperation& operation,
            DownloadState state) {
  if (events.downloadChanged(describe(operation, state)) == DownloadAction::cancel) {
    check(operation.Cancel(), "Cancel");
  }
}

// The cast relies on PermissionKind numbering its values as the SDK does, with windowManagement as
// the last. A number below 0 or above that one becomes unknown, so a kind added by a newer runtime
// cannot turn into an enum value that does not exist.
PermissionKind permissionKindFrom(COREWEBVIEW2_PERMISSION_KIND kind) {
  const auto number = static_cast<int>(kind);
  if (number < 0 || number > static_cast<int>(PermissionKind::windowManagement)) {
    return PermissionKind::unknown;
  }
  return static_cast<PermissionKind>(number);
}

// A kind outside these four falls out of the switch as nullopt, which makes ScriptDialogOpening
// cancel the dialog.
std::optional<JsDialogKind> dialogKindFrom(COREWEBVIEW2_SCRIPT_DIALOG_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
      return JsDialogKind::alert;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
      return JsDialogKind::confirm;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT:
      return JsDialogKind::prompt;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD:
      return JsDialogKind::beforeUnload;
  }
  return std::nullopt;
}

// A page's text, of any size: only its start is read.
template <class Getter>
std::string pageTextOf(Getter get, const char* operation) {
  LPWSTR text = nullptr;
  HRESULT result = get(&text);
  // Taken over before the check, as in textOf, but cut at kMaxDialogTextBytes.
  std::string utf8 = takeTextCut(text, kMaxDialogTextBytes);
  check(result, operation);
  return utf8;
}

}  // namespace

// Makes a copy of our own, since the delivered text belongs to the runtime and need not outlive
// the callback. CompletionHandler has turned a null text into a failure before it gets here.
std::string completedValue(LPCWSTR text) {
  return platform::windows_platform::utf8FromWide(text);
}

void NavigationStarting::handle(InstanceEvents& events, ICoreWebView2&,
                                ICoreWebView2NavigationStartingEventArgs* args) {
  NavigationStart start;
  try {
    start.url = textOf([&](LPWSTR* t) { return args->get_Uri(t); }, "get_Uri");
    start.redirect = flagOf([&](BOOL* v) { return args->get_IsRedirected(v); }, "get_IsRedirected");
    // A failed call does not throw here, so an unknown initiator is reported as the page and does
    // not cancel the navigation.
    start.initiator = initiatorOf([&](BOOL* v) { return args->get_IsUserInitiated(v); });
  } catch (...) {
    // An address that cannot be read is not let through unread.
    args->put_Cancel(TRUE);
    // Rethrown so that Invoke still reports the failure to the events.
    throw;
  }
  // The verdict must be there when this call returns: no deferral is taken, so the navigation does
  // not wait for a later one.
  if (events.navigationStarting(start) == NavigationAction::cancel) {
    check(args->put_Cancel(TRUE), "put_Cancel");
  }
}

void NavigationCompleted::handle(InstanceEvents& events, ICoreWebView2&,
                                 ICoreWebView2NavigationCompletedEventArgs* args) {
  if (flagOf([&](BOOL* v) { return args->get_IsSuccess(v); }, "get_IsSuccess")) {
    events.navigationCompleted(std::nullopt);
    return;
  }
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  check(args->get_WebErrorStatus(&status), "get_WebErrorStatus");
  // Passed on as the SDK's own number; nullopt above is what stands for success.
  events.navigationCompleted(static_cast<std::int64_t>(status));
}

void SourceChanged::handle(InstanceEvents& events, ICoreWebView2& sender,
                           ICoreWebView2SourceChangedEventArgs*) {
  // The event's arguments do not carry the address, so it is read from the view itself.
  events.sourceChanged(textOf([&](LPWSTR* t) { return sender.get_Source(t); }, "get_Source"));
}

// Both flags are read before anything is sent: if either read fails, the events get a failure
// instead of half a state.
void HistoryChanged::handle(InstanceEvents& events, ICoreWebView2& sender, IUnknown*) {
  protocol::HistoryChanged history;
  history.canGoBack = flagOf([&](BOOL* v) { return sender.get_CanGoBack(v); }, "get_CanGoBack");
  history.canGoForward =
      flagOf([&](BOOL* v) { return sender.get_CanGoForward(v); }, "get_CanGoForward");
  events.historyChanged(history);
}

void DocumentTitleChanged::handle(InstanceEvents& events, ICoreWebView2& sender, IUnknown*) {
  events.titleChanged(
      textOf([&](LPWSTR* t) { return sender.get_DocumentTitle(t); }, "get_DocumentTitle"));
}

void WebMessageReceived::handle(InstanceEvents& events, ICoreWebView2&,
                                ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR text = nullptr;
  // As JSON, a posted string keeps its quotes: the page's hi arrives as "hi", 4 characters long.
  const HRESULT result = args->get_WebMessageAsJson(&text);
  // Measured before it is copied: a page's message may be of any size.
  auto message = takeTextUpTo(text, protocol::kMaxWebMessageBytes);
  check(result, "get_WebMessageAsJson");
  // Above the limit only the size is left to report, and the message itself goes no further.
  if (const auto* tooLong = std::get_if<TextTooLong>(&message)) {
    return events.webMessageTooLarge(tooLong->bytes);
  }
  events.webMessageReceived(std::get<std::string>(message));
}

void FullScreenChanged::handle(InstanceEvents& events, ICoreWebView2& sender, IUnknown*) {
  // The event does not say which way the change went, so the current state is asked for.
  const bool entered = flagOf([&](BOOL* v) { return sender.get_ContainsFullScreenElement(v); },
                              "get_ContainsFullScreenElement");
  events.fullScreenChanged(entered ? protocol::FullScreen::entered : protocol::FullScreen::left);
}

void CursorChanged::handle(InstanceEvents& events, ICoreWebView2CompositionController& sender,
                           IUnknown*) {
  UINT32 id = 0;
  // The cursor goes out as a system cursor id, not as a handle.
  check(sender.get_SystemCursorId(&id), "get_SystemCursorId");
  events.cursorChanged(id);
}

bool isBackKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey,
               const COREWEBVIEW2_PHYSICAL_KEY_STATUS& status) {
  // Windows sends Alt+Left as a system key-down and the Back key alone as a plain one, so both
  // kinds have to count.
  if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
      kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) {
    return false;
  }
  // A held key repeats with WasKeyDown set: without this, one long press would go back many steps.
  if (status.WasKeyDown) return false;
  // Left without Alt stays with the page, which moves its caret or scrolls by it.
  return virtualKey == VK_BROWSER_BACK || (virtualKey == VK_LEFT && status.IsMenuKeyDown);
}

void AcceleratorKeyPressed::handle(InstanceEvents& events, ICoreWebView2Controller&,
                                   ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  UINT key = 0;
  COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
  check(args->get_KeyEventKind(&kind), "get_KeyEventKind");
  check(args->get_VirtualKey(&key), "get_VirtualKey");
  check(args->get_PhysicalKeyStatus(&status), "get_PhysicalKeyStatus");
  // Escape with Alt comes as a system key-down, so it does not count here, and isBackKey turns it
  // down as well.
  if (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && key == VK_ESCAPE && !status.WasKeyDown) {
    // Not handled here: the runtime takes its page out of full screen on it too.
    return events.escapePressed();
  }
  if (!isBackKey(kind, key, status)) return;
  // Claimed before the request goes out. If claiming fails, the throw also skips backRequested(),
  // so one press is not acted on by both the browser and the shell.
  check(args->put_Handled(TRUE), "put_Handled");
  events.backRequested();
}

void MoveFocusRequested::handle(InstanceEvents&, ICoreWebView2Controller& sender,
                                ICoreWebView2MoveFocusRequestedEventArgs* args) {
  COREWEBVIEW2_MOVE_FOCUS_REASON reason = COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
  check(args->get_Reason(&reason), "get_Reason");
  // Only Tab and Shift+Tab are sent round; a move for another reason stays unhandled.
  if (reason != COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT &&
      reason != COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS) {
    return;
  }
  check(args->put_Handled(TRUE), "put_Handled");
  // Not inside the runtime's own call; a controller closed meanwhile refuses, which is fine.
  runtime::post([controller = ComPtr<ICoreWebView2Controller>::share(&sender), reason] {
    controller->MoveFocus(reason);
  });
}

void FocusChanged::handle(InstanceEvents& events, ICoreWebView2Controller&, IUnknown*) {
  // GotFocus and LostFocus look alike when they arrive, so the direction is the one this handler
  // was constructed with.
  events.focusChanged(state_);
}

void ProcessFailed::handle(InstanceEvents& events, ICoreWebView2&,
                           ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  check(args->get_ProcessFailedKind(&kind), "get_ProcessFailedKind");
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The controller died with the browser: only a new one serves again.
      if (auto recovery = recovery_.lock()) *recovery = Recovery::recreate;
      // Sent after the mark is set, so a receiver that navigates at once already finds
      // Recovery::recreate.
      events.processFailed();
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // The page is gone but the controller lives: the next navigation brings a new page.
      events.processFailed();
      break;
    default:
      // Helpers and frames the runtime restarts by itself.
      break;
  }
}

void NewWindowRequested::handle(InstanceEvents& events, ICoreWebView2&,
                                ICoreWebView2NewWindowRequestedEventArgs* args) {
  const std::string url = textOf([&](LPWSTR* t) { return args->get_Uri(t); }, "get_Uri");
  const Initiator initiator = initiatorOf([&](BOOL* v) { return args->get_IsUserInitiated(v); });
  // With any other answer the event stays unhandled, and the runtime opens a window of its own.
  if (events.newWindowRequested(url, initiator) == NewWindowAction::suppress) {
    // Handled without a new view given: the page gets a window that loads nothing.
    check(args->put_Handled(TRUE), "put_Handled");
  }
}

void PermissionRequested::handle(InstanceEvents& events, ICoreWebView2&,
                                 ICoreWebView2PermissionRequestedEventArgs* args) {
  PermissionRequest request;
  request.url = textOf([&](LPWSTR* t) { return args->get_Uri(t); }, "get_Uri");
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  check(args->get_PermissionKind(&kind), "get_PermissionKind");
  request.kind = permissionKindFrom(kind);
  // Read through flagOf, so a failure here ends the request with an error instead of naming the
  // page as the initiator.
  request.initiator =
      flagOf([&](BOOL* v) { return args->get_IsUserInitiated(v); }, "get_IsUserInitiated")
          ? Initiator::user
          : Initiator::page;
  ComPtr<ICoreWebView2Deferral> deferral;
  // From here on the runtime holds the request until Complete(). The reads that can throw come
  // earlier, so their failure leaves no deferral open.
  check(args->GetDeferral(deferral.put()), "GetDeferral");
  // The answer may come long after this call, so it keeps the arguments and the deferral alive.
  // The events are held weakly: an open question must not keep a closed instance's events alive.
  auto answer = [weakEvents = receiver(),
                 held = ComPtr<ICoreWebView2PermissionRequestedEventArgs>::share(args),
                 deferral](PermissionDecision decision) {
    const HRESULT set =
        held->put_State(decision == PermissionDecision::allow ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                                              : COREWEBVIEW2_PERMISSION_STATE_DENY);
    // Runs even if put_State failed or the events are gone, because the request would otherwise
    // stay open. Failures are reported only after it.
    const HRESULT completed = deferral->Complete();
    auto events = weakEvents.lock();
    if (!events) return;
    if (FAILED(set)) events->failed(HResultError(static_cast<std::int32_t>(set), "put_State"));
    if (FAILED(completed)) {
      events->failed(HResultError(static_cast<std::int32_t>(completed), "Complete"));
    }
  };
  // A question that fails instead of being answered counts as a denial.
  events.permissionRequested(request).then(
      answer, [answer](std::exception_ptr) { answer(PermissionDecision::deny); });
}

void ScriptDialogOpening::handle(InstanceEvents& events, ICoreWebView2&,
                                 ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  // Taken before anything is read, unlike in PermissionRequested: reply needs the deferral, and a
  // read that fails below uses reply to let the page go on.
  ComPtr<ICoreWebView2Deferral> deferral;
  check(args->GetDeferral(deferral.put()), "GetDeferral");
  if (!deferral) throw HResultError(static_cast<std::int32_t>(E_POINTER), "GetDeferral");
  // Failures of these calls are not reported: they only fail once the dialog is gone, with
  // its page or its browser.
  auto reply = [held = ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs>::share(args),
                deferral](const JsDialogAnswer& answer) {
    if (answer.choice == JsDialogChoice::accept) {
      if (!answer.text.empty()) {
        held->put_ResultText(platform::windows_platform::wideFromUtf8(answer.text).c_str());
      }
      // Cancelling needs no call of its own: a dialog completed without Accept() counts as
      // dismissed.
      held->Accept();
    }
    deferral->Complete();
  };
  JsDialogRequest request;
  try {
    COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
    check(args->get_Kind(&kind), "get_Kind");
    const auto known = dialogKindFrom(kind);
    // Thrown inside the try, so a kind not known here is also cancelled before the failure is
    // reported.
    if (!known) throw HResultError(static_cast<std::int32_t>(E_INVALIDARG), "get_Kind");
    request.kind = *known;
    request.message = pageTextOf([&](LPWSTR* t) { return args->get_Message(t); }, "get_Message");
    // Only a prompt has a default text to offer.
    if (request.kind == JsDialogKind::prompt) {
      request.defaultText =
          pageTextOf([&](LPWSTR* t) { return args->get_DefaultText(t); }, "get_DefaultText");
    }
    request.origin = originOf(pageTextOf([&](LPWSTR* t) { return args->get_Uri(t); }, "get_Uri"));
  } catch (...) {
    // A dialog that cannot be read is answered no rather than left holding the page.
    reply({JsDialogChoice::cancel, {}});
    throw;
  }
  // Both outcomes end in reply, so the page is released even when the shell fails to answer. The
  // references reply holds keep the dialog answerable after this call has returned.
  events.scriptDialogOpening(request).then(reply, [reply](std::exception_ptr) {
    reply({JsDialogChoice::cancel, {}});
  });
}

void DownloadStarting::handle(InstanceEvents& events, ICoreWebView2&,
                              ICoreWebView2DownloadStartingEventArgs* args) {
  // The runtime's own download UI never shows, for a download that goes ahead or not.
  check(args->put_Handled(TRUE), "put_Handled");
  ComPtr<ICoreWebView2DownloadOperation> operation;
  DownloadStart start;
  try {
    check(args->get_DownloadOperation(operation.put()), "get_DownloadOperation");
    if (!operation) {
      throw HResultError(static_cast<std::int32_t>(E_POINTER), "get_DownloadOperation");
    }
    // The address and size come from the operation, the suggested path from the event's arguments.
    start.url = textOf([&](LPWSTR* t) { return operation->get_Uri(t); }, "get_Uri");
    start.suggestedPath =
        textOf([&](LPWSTR* t) { return args->get_ResultFilePath(t); }, "get_ResultFilePath");
    INT64 total = 0;
    check(operation->get_TotalBytesToReceive(&total), "get_TotalBytesToReceive");
    start.totalBytes = total;
  } catch (...) {
    // A download that cannot be read is not let through unread.
    args->put_Cancel(TRUE);
    throw;
  }
  // Decided within this call, with no deferral taken, so the receiver has to have its plan ready
  // at once.
  const DownloadPlan plan = events.downloadStarting(start);
  if (plan.action == DownloadAction::cancel) {
    check(args->put_Cancel(TRUE), "put_Cancel");
    return;
  }
  try {
    check(
        args->put_ResultFilePath(platform::windows_platform::wideFromUtf8(plan.resultPath).c_str()),
        "put_ResultFilePath");
    // The tokens are not kept, and the second overwrites the first: neither handler is ever
    // removed. Once the instance's events are gone, the weak pointer inside each handler makes it
    // do nothing.
    EventRegistrationToken token{};
    check(operation->add_StateChanged(makeCom<DownloadStateChanged>(receiver()).get(), &token),
          "add_StateChanged");
    check(operation->add_BytesReceivedChanged(makeCom<DownloadProgress>(receiver()).get(), &token),
          "add_BytesReceivedChanged");
  } catch (...) {
    // Not where it was meant to go, or not followed to its end: not at all.
    args->put_Cancel(TRUE);
    // The receiver has already agreed to this download and may be waiting for its end, which the
    // handlers cannot be relied on to bring now. It is told here, with both byte counts at 0, and
    // its answer is ignored since the download is already cancelled.
    events.downloadChanged({DownloadState::interrupted, start.url, plan.resultPath, 0, 0});
    throw;
  }
}

// Reports the end of a download, completed or interrupted, with the path and byte counts as they
// stand at that moment.
void DownloadStateChanged::handle(InstanceEvents& events, ICoreWebView2DownloadOperation& sender,
                                  IUnknown*) {
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  check(sender.get_State(&state), "get_State");
  switch (state) {
    case COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED:
      return report(events, sender, DownloadState::completed);
    case COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED:
      return report(events, sender, DownloadState::interrupted);
    default:
      return;  // still going: its progress says how
  }
}

void DownloadProgress::handle(InstanceEvents& events, ICoreWebView2DownloadOperation& sender,
                              IUnknown*) {
  // Labelled inProgress even when the last bytes arrive: the end is announced by
  // DownloadStateChanged alone. Since this goes through report(), the receiver can cancel at each
  // step.
  report(events, sender, DownloadState::inProgress);
}

}  // namespace qv::browser_plugin::webview2
