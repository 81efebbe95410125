#pragma once

// Runtime objects as the event handlers read them: each answers what a test set, or the
// failure a test set for every read.

#include <objbase.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/event_handlers.h"
#include "browser_plugin/webview2/channels/browser_instance.h"
#include "browser_plugin/webview2/channels/hresult_error.h"
#include "sdk_stubs.h"
#include "toolkit/runtime/pending.h"

namespace qv::browser_plugin::webview2::testing {

inline HRESULT giveText(HRESULT failure, const std::wstring& text, LPWSTR* value) {
  if (FAILED(failure)) return failure;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  std::wmemcpy(*value, text.c_str(), text.size() + 1);
  return S_OK;
}

template <class T>
HRESULT give(HRESULT failure, T given, T* value) {
  if (FAILED(failure)) return failure;
  *value = given;
  return S_OK;
}

// What every read of a fake answers when a test makes it fail.
struct Reads {
  HRESULT failure = S_OK;
};

class FakeWebView final : public ComObject<StubCoreWebView2, IID_ICoreWebView2>, public Reads {
 public:
  std::wstring source = L"https://example.test/page";
  std::wstring title = L"A page";
  BOOL canGoBack = TRUE;
  BOOL canGoForward = FALSE;
  BOOL fullScreen = TRUE;

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override { return giveText(failure, source, v); }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* v) override {
    return giveText(failure, title, v);
  }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* v) override { return give(failure, canGoBack, v); }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* v) override {
    return give(failure, canGoForward, v);
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* v) override {
    return give(failure, fullScreen, v);
  }
};

class FakeCompositionController final : public ComObject<StubCoreWebView2CompositionController,
                                                         IID_ICoreWebView2CompositionController>,
                                        public Reads {
 public:
  UINT32 systemCursorId = 32649;  // the hand
  HRESULT STDMETHODCALLTYPE get_SystemCursorId(UINT32* v) override {
    return give(failure, systemCursorId, v);
  }
};

class FakeController final
    : public ComObject<StubCoreWebView2Controller, IID_ICoreWebView2Controller> {
 public:
  std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON> moves;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    moves.push_back(reason);
    return S_OK;
  }
};

class FakeAcceleratorKey final : public ComObject<StubCoreWebView2AcceleratorKeyPressedEventArgs,
                                                  IID_ICoreWebView2AcceleratorKeyPressedEventArgs>,
                                 public Reads {
 public:
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
  UINT key = 0;
  COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
  std::optional<BOOL> handled;
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* v) override {
    return give(failure, kind, v);
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* v) override { return give(failure, key, v); }
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* v) override {
    return give(failure, status, v);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
    handled = v;
    return S_OK;
  }
};

class FakeMoveFocusRequest final : public ComObject<StubCoreWebView2MoveFocusRequestedEventArgs,
                                                    IID_ICoreWebView2MoveFocusRequestedEventArgs>,
                                   public Reads {
 public:
  COREWEBVIEW2_MOVE_FOCUS_REASON reason = COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT;
  std::optional<BOOL> handled;
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* v) override {
    return give(failure, reason, v);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
    handled = v;
    return S_OK;
  }
};

class FakeNavigationStarting final : public ComObject<StubCoreWebView2NavigationStartingEventArgs,
                                                      IID_ICoreWebView2NavigationStartingEventArgs>,
                                     public Reads {
 public:
  std::wstring uri = L"https://q.example/";
  BOOL redirected = FALSE;
  HRESULT userInitiated = E_NOTIMPL;  // S_OK: the user's, S_FALSE: the page's
  std::optional<BOOL> cancel;
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return giveText(failure, uri, v); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override {
    if (FAILED(userInitiated)) return userInitiated;
    *v = userInitiated == S_OK;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* v) override {
    return give(failure, redirected, v);
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
    cancel = v;
    return S_OK;
  }
};

class FakeSourceChanged final : public ComObject<StubCoreWebView2SourceChangedEventArgs,
                                                 IID_ICoreWebView2SourceChangedEventArgs> {};

class FakeNavigationCompleted final
    : public ComObject<StubCoreWebView2NavigationCompletedEventArgs,
                       IID_ICoreWebView2NavigationCompletedEventArgs>,
      public Reads {
 public:
  BOOL success = TRUE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* v) override { return give(failure, success, v); }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* v) override {
    return give(failure, status, v);
  }
};

class FakeWebMessage final : public ComObject<StubCoreWebView2WebMessageReceivedEventArgs,
                                              IID_ICoreWebView2WebMessageReceivedEventArgs>,
                             public Reads {
 public:
  std::wstring json = L"{\"kind\":\"hello\"}";
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* v) override {
    return giveText(failure, json, v);
  }
};

class FakeProcessFailure final : public ComObject<StubCoreWebView2ProcessFailedEventArgs,
                                                  IID_ICoreWebView2ProcessFailedEventArgs>,
                                 public Reads {
 public:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* v) override {
    return give(failure, kind, v);
  }
};

class FakeNewWindow final : public ComObject<StubCoreWebView2NewWindowRequestedEventArgs,
                                             IID_ICoreWebView2NewWindowRequestedEventArgs>,
                            public Reads {
 public:
  std::wstring uri = L"https://example.test/popup";
  std::optional<BOOL> handled;
  HRESULT userInitiated = E_NOTIMPL;  // S_OK: the user's, S_FALSE: the page's
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return giveText(failure, uri, v); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override {
    if (FAILED(userInitiated)) return userInitiated;
    *v = userInitiated == S_OK;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
    handled = v;
    return S_OK;
  }
};

class FakeDeferral final : public ComObject<StubCoreWebView2Deferral, IID_ICoreWebView2Deferral> {
 public:
  int completions = 0;
  HRESULT STDMETHODCALLTYPE Complete() override {
    ++completions;
    return S_OK;
  }
};

class FakePermissionRequest final : public ComObject<StubCoreWebView2PermissionRequestedEventArgs,
                                                     IID_ICoreWebView2PermissionRequestedEventArgs>,
                                    public Reads {
 public:
  std::wstring uri = L"https://example.test/";
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_CAMERA;
  BOOL byUser = TRUE;
  std::optional<COREWEBVIEW2_PERMISSION_STATE> state;
  ComPtr<FakeDeferral> deferral = makeCom<FakeDeferral>();

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return giveText(failure, uri, v); }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* v) override {
    return give(failure, kind, v);
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override {
    return give(failure, byUser, v);
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE v) override {
    state = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** v) override {
    if (FAILED(failure)) return failure;
    deferral->AddRef();
    *v = deferral.get();
    return S_OK;
  }
};

class FakeDownload final
    : public ComObject<StubCoreWebView2DownloadOperation, IID_ICoreWebView2DownloadOperation>,
      public Reads {
 public:
  std::wstring uri = L"https://example.test/file.zip";
  std::wstring path = L"C:\\Downloads\\file.zip";
  INT64 received = 10;
  INT64 total = 100;
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  ComPtr<ICoreWebView2StateChangedEventHandler> stateHandler;
  ComPtr<ICoreWebView2BytesReceivedChangedEventHandler> progressHandler;
  int cancels = 0;

  HRESULT STDMETHODCALLTYPE Cancel() override {
    ++cancels;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return giveText(failure, uri, v); }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* v) override {
    return giveText(failure, path, v);
  }
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* v) override {
    return give(failure, received, v);
  }
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* v) override {
    return give(failure, total, v);
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* v) override {
    return give(failure, state, v);
  }
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* h,
                                             EventRegistrationToken*) override {
    stateHandler = ComPtr<ICoreWebView2StateChangedEventHandler>::share(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(
      ICoreWebView2BytesReceivedChangedEventHandler* h, EventRegistrationToken*) override {
    progressHandler = ComPtr<ICoreWebView2BytesReceivedChangedEventHandler>::share(h);
    return S_OK;
  }
};

class FakeScriptDialog final : public ComObject<StubCoreWebView2ScriptDialogOpeningEventArgs,
                                                IID_ICoreWebView2ScriptDialogOpeningEventArgs>,
                               public Reads {
 public:
  std::wstring uri = L"https://user:secret@example.test:8443/page?q";
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM;
  std::wstring message = L"Sure?";
  std::wstring defaultText = L"name";
  bool accepted = false;
  std::optional<std::wstring> resultText;
  // Once the deferral completed, the runtime takes nothing more, as after it dismissed one.
  ComPtr<FakeDeferral> deferral = makeCom<FakeDeferral>();

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return giveText(failure, uri, v); }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* v) override {
    return give(failure, kind, v);
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* v) override {
    return giveText(failure, message, v);
  }
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* v) override {
    return giveText(failure, defaultText, v);
  }
  HRESULT STDMETHODCALLTYPE Accept() override {
    if (deferral->completions > 0) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    accepted = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR v) override {
    if (deferral->completions > 0) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    resultText = v ? v : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** v) override {
    deferral->AddRef();
    *v = deferral.get();
    return S_OK;
  }
};

class FakeDownloadStarting final : public ComObject<StubCoreWebView2DownloadStartingEventArgs,
                                                    IID_ICoreWebView2DownloadStartingEventArgs> {
 public:
  ComPtr<FakeDownload> operation = makeCom<FakeDownload>();
  std::wstring suggested = L"C:\\Users\\u\\Downloads\\file.zip";
  std::optional<std::wstring> resultPath;  // as the host set it
  BOOL cancel = FALSE;
  BOOL handled = FALSE;

  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* v) override {
    return giveText(S_OK, suggested, v);
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR v) override {
    resultPath = v ? v : L"";
    operation->path = *resultPath;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
    cancel = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
    handled = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** v) override {
    operation->AddRef();
    *v = operation.get();
    return S_OK;
  }
};

// Writes down every event as a line of text.
class RecordingEvents final : public InstanceEvents {
 public:
  std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
  NewWindowAction newWindowAnswer = NewWindowAction::open;
  runtime::Completer<PermissionDecision> permissionAnswer;
  runtime::Completer<JsDialogAnswer> dialogAnswer;
  DownloadPlan downloadPlan{DownloadAction::proceed, "C:\\Downloads\\file (1).zip"};
  DownloadAction downloadAnswer = DownloadAction::proceed;

  NavigationAction navigationAnswer = NavigationAction::proceed;
  NavigationAction navigationStarting(const NavigationStart& start) override {
    note("navigationStarting " + start.url + (start.redirect ? " redirected" : "") +
         (start.initiator == Initiator::user ? " by the user" : ""));
    return navigationAnswer;
  }
  void sourceChanged(const std::string& url) override { note("source " + url); }
  void navigationCompleted(std::optional<std::int64_t> status) override {
    note(status ? "completed with error " + std::to_string(*status) : "completed");
  }
  void historyChanged(protocol::HistoryChanged h) override {
    note("history back=" + std::to_string(h.canGoBack) +
         " forward=" + std::to_string(h.canGoForward));
  }
  void titleChanged(const std::string& title) override { note("title " + title); }
  void securityStateChanged(const std::string& state) override { note("security " + state); }
  void cursorChanged(std::uint32_t id) override { note("cursor " + std::to_string(id)); }
  void webMessageReceived(const std::string& json) override { note("message " + json); }
  void backRequested() override { note("back"); }
  void escapePressed() override { note("escape"); }
  void webMessageTooLarge(std::size_t bytes) override {
    note("message too large " + std::to_string(bytes));
  }
  void fullScreenChanged(protocol::FullScreen state) override {
    note(state == protocol::FullScreen::entered ? "fullScreen entered" : "fullScreen left");
  }
  void focusChanged(protocol::Focus state) override {
    note(state == protocol::Focus::gained ? "focus gained" : "focus lost");
  }
  DownloadPlan downloadStarting(const DownloadStart& d) override {
    note("download starts " + d.url + " '" + d.suggestedPath + "' " + std::to_string(d.totalBytes));
    return downloadPlan;
  }
  DownloadAction downloadChanged(const DownloadReport& d) override {
    note("download " + std::to_string(static_cast<int>(d.state)) + " " + d.url + " '" + d.path +
         "' " + std::to_string(d.bytesReceived) + "/" + std::to_string(d.totalBytes));
    return downloadAnswer;
  }
  void processFailed() override { note("processFailed"); }
  void failed(const HResultError& error) override {
    note("failed " + hresultText(error.code()) + " " + error.what());
  }
  NewWindowAction newWindowRequested(const std::string& url, Initiator initiator) override {
    note("newWindow " + url + (initiator == Initiator::user ? " user" : " page"));
    return newWindowAnswer;
  }
  runtime::Pending<PermissionDecision> permissionRequested(
      const PermissionRequest& request) override {
    note("permission " + request.url + " " + std::to_string(static_cast<int>(request.kind)) +
         (request.initiator == Initiator::user ? " user" : " page"));
    return permissionAnswer.pending();
  }
  runtime::Pending<JsDialogAnswer> scriptDialogOpening(const JsDialogRequest& request) override {
    note("dialog " + std::to_string(static_cast<int>(request.kind)) + " " + request.origin + " '" +
         request.message + "' '" + request.defaultText + "'");
    return dialogAnswer.pending();
  }

 private:
  void note(std::string line) { seen->push_back(std::move(line)); }
};

}  // namespace qv::browser_plugin::webview2::testing
