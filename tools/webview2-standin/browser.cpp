/*
 * Plays the part of the WebView2 runtime without a web engine: it hands out environment,
 * controller, view and settings objects over COM and raises their events. BrowserImpl holds the
 * state of one browser, and calls that need it live go through serve(), which refuses them
 * otherwise and logs the outcome. Events go out in later turns of the Runtime queue, set off by
 * host calls or by the text commands that command() takes. A navigation is a chain of such turns.
 * close() or processExited() ends the browser's life, after which later() drops what is still
 * queued.
 */
#include "browser.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

#include "event_args.h"
#include "hooks/windows/standin_visual.h"
#include "page_automation.h"
#include "view_window.h"

namespace qv::standin {
namespace {

// Both version() and get_BrowserVersionString answer with this text, so a host gets the same
// version either way.
constexpr wchar_t kVersion[] = L"120.0.0.0-standin";

// Puts a space before each part, so the result can be appended straight to a call's name:
// "put_Bounds" + line(0, 0, 800, 600) gives "put_Bounds 0 0 800 600". With one part, line(1) gives
// " 1".
template <class... Parts>
std::string line(const Parts&... parts) {
  std::ostringstream text;
  ((text << ' ' << parts), ...);
  return text.str();
}

// Reads the whole text as a decimal number or gives nothing. "-1" is accepted; "12x" fails because
// parsing stops before the end, and empty text or a value too large for long long fails too.
// Callers can therefore tell a bad argument from a real 0.
std::optional<long long> number(const std::string& text) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The first word of the script-dialog command ends up here. The match is exact and case-sensitive,
// and another word gives nothing, which the command reports as an error.
std::optional<COREWEBVIEW2_SCRIPT_DIALOG_KIND> dialogKind(const std::string& name) {
  if (name == "alert") return COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  if (name == "confirm") return COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM;
  if (name == "prompt") return COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT;
  if (name == "beforeunload") return COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD;
  return std::nullopt;
}

// The query and fragment go first, so that a slash inside them is not taken for a path separator:
// "files/a.zip?from=x/y" becomes "files/a.zip" and then "a.zip". Text without a slash is used
// whole. When nothing follows the last slash, as in "files/", the name falls back to "download",
// so the default path of a download still names a file.
std::wstring fileNameOf(const std::wstring& url) {
  auto end = url.find_first_of(L"?#");
  std::wstring path = url.substr(0, end);
  auto slash = path.find_last_of(L'/');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  return name.empty() ? L"download" : name;
}

class ViewObject;
class ControllerObject;
class SettingsObject;
class DownloadObject;

// A browser starts live and does not become live again. close() leads to closed from either other
// state, while processExited() leads to exited from live alone, so a host can still call Close
// after the process is gone.
enum class Life { live, closed, exited };

// Ownership runs one way: the controller owns the view, and both share this object, which points
// back at them with raw pointers. Shared ownership in the other direction would make a cycle, and
// the controller's destructor, which closes the browser, would not run. It must itself be held by
// a shared_ptr, because later(), processExited() and automation() take weak references from it.
class BrowserImpl final : public Browser, public std::enable_shared_from_this<BrowserImpl> {
 public:
  // The parent window is fixed here for good: window_ is built on it, and put_ParentWindow refuses
  // to change it.
  BrowserImpl(std::shared_ptr<EnvironmentState> environment, HWND parent, int id)
      : environment_(std::move(environment)), parent_(parent), id_(id), window_(parent) {}

  bool live() const override { return life_ == Life::live; }
  const std::shared_ptr<EnvironmentState>& environment() const override { return environment_; }
  void processExited() override;
  bool command(const std::string& name, const std::string& argument) override;
  void refreshView() override;

  // Writes the call down with its outcome and answers it.
  static HRESULT called(const std::string& call, HRESULT result) {
    Runtime::get().log("call " + call + " => " + hresultText(result));
    return result;
  }
  // A call that only a live browser serves.
  template <class Body>
  HRESULT serve(const std::string& call, Body body) {
    // The body does not run on a browser that is closed or exited. On a live one it runs before
    // the log line is written, so what it logs itself, such as a change of the view in put_Bounds,
    // stands above the line of the call that caused it.
    if (!live()) return called(call, kInvalidState);
    return called(call, body());
  }

  HRESULT close();
  HRESULT navigate(const std::wstring& url);
  void complete(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status);
  HRESULT putRootVisualTarget(IUnknown* target);
  // Where the view is in the parent's client area.
  RECT viewPlace() const;
  // The page's provider, one for the browser's life.
  ComPtr<IRawElementProviderSimple> automation();
  ICoreWebView2* viewSender() const;
  ICoreWebView2Controller* controllerSender() const;
  ICoreWebView2CompositionController* compositionSender() const;

  // Raises the event in a later turn, while the browser lives.
  template <class Deliver>
  void later(const std::string& event, Deliver deliver) {
    // The queue holds a weak reference, so a waiting event does not keep the browser alive. If the
    // object is gone by then, nothing happens; if it still exists but is no longer live, the log
    // says that the event was dropped.
    std::weak_ptr<BrowserImpl> weak = shared_from_this();
    Runtime::get().post([weak, event, deliver]() mutable {
      auto self = weak.lock();
      if (!self) return;
      if (!self->live()) {
        Runtime::get().log("event " + event + " dropped: closed");
        return;
      }
      // This runs in a turn of its own, after the host's call has returned, so a handler does not
      // run inside the call that set off its event. State that the event reports is mostly changed
      // in here too, not when the event is queued.
      deliver(*self);
    });
  }
  // Calls the handlers in the current turn; use later() to get into such a turn first. Nothing in
  // the loop looks at life_, so a handler that closes the browser does not stop the remaining ones
  // from being called. Code that goes on after raise() must check live() itself, as navigate()
  // does.
  template <class List, class Sender, class Args>
  void raise(const std::string& event, const List& list, Sender* sender, Args* args) {
    auto handlers = list.take();
    Runtime::get().log("event " + event + " handlers=" + std::to_string(handlers.size()));
    for (auto* handler : handlers) {
      handler->Invoke(sender, args);
      // Gives back the reference that came with the handler from take(). close() does the same for
      // the handlers it takes.
      handler->Release();
    }
  }
  void releaseHandlers();

  std::shared_ptr<EnvironmentState> environment_;
  HWND parent_;
  int id_;
  Life life_ = Life::live;
  // Set by the constructors of the two COM objects and cleared by their destructors, so they are
  // null once the host has let those objects go. No reference is counted here.
  ViewObject* view_ = nullptr;
  ControllerObject* controller_ = nullptr;
  // Made at the first get_Settings and kept, so the host gets the same object each time it asks.
  ComPtr<SettingsObject> settings_;
  ViewWindow window_;

  RECT bounds_{};
  BOOL visible_ = TRUE;
  double zoom_ = 1.0;
  // The scale, the detection flag, the bounds mode and the background are kept for their getters
  // and do not enter into viewPlace() or refreshView(). A changed scale also raises an event.
  double scale_ = 1.0;
  BOOL detectScale_ = TRUE;
  COREWEBVIEW2_BOUNDS_MODE boundsMode_ = COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS;
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  // rootTarget_ keeps the host's visual alive while the view hangs on it. visualInfo_ is a second
  // interface of the same visual and may be empty; the two are set and reset together.
  ComPtr<IUnknown> rootTarget_;
  ComPtr<hooks::IQvStandInVisual> visualInfo_;
  ComPtr<IRawElementProviderSimple> automation_;
  bool focused_ = false;
  UINT32 cursor_ = 32512;  // the arrow

  std::wstring source_ = L"about:blank";
  std::wstring title_;
  std::vector<std::wstring> history_;
  // Index of the current page in history_. It means something only when history_ is not empty,
  // which is why the readers test for that or compare with the size.
  std::size_t historyAt_ = 0;
  // Carries the wish of GoBack across the turns to the SourceChanged step, which then steps back
  // in the history instead of adding an entry.
  bool goingBack_ = false;
  // Id of the navigation that was allowed to proceed and has not completed. Empty means that
  // complete() has nothing to report.
  std::optional<UINT64> pendingNavigation_;
  UINT64 nextNavigation_ = 0;
  int scripts_ = 0;
  // Armed by the event-after-close command and read in close().
  bool eventAfterClose_ = false;

  // SettingsObject reads and writes these. Only defaultScriptDialogs changes what the browser
  // itself does, in the script-dialog command; the others are stored and read back.
  struct Flags {
    BOOL script = TRUE, webMessage = TRUE, defaultScriptDialogs = TRUE, statusBar = TRUE,
         devTools = TRUE, contextMenus = TRUE, hostObjects = TRUE, zoomControl = TRUE,
         builtInErrorPage = TRUE, acceleratorKeys = TRUE, swipeNavigation = TRUE;
  } flags_;

  // A list added here also needs its line in releaseHandlers(), or its handlers would stay
  // referenced after the browser is closed.
  EventList<ICoreWebView2NavigationStartingEventHandler> navigationStarting_;
  EventList<ICoreWebView2ContentLoadingEventHandler> contentLoading_;
  EventList<ICoreWebView2SourceChangedEventHandler> sourceChanged_;
  EventList<ICoreWebView2HistoryChangedEventHandler> historyChanged_;
  EventList<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted_;
  EventList<ICoreWebView2NavigationStartingEventHandler> frameNavigationStarting_;
  EventList<ICoreWebView2NavigationCompletedEventHandler> frameNavigationCompleted_;
  EventList<ICoreWebView2ScriptDialogOpeningEventHandler> scriptDialogOpening_;
  EventList<ICoreWebView2PermissionRequestedEventHandler> permissionRequested_;
  EventList<ICoreWebView2ProcessFailedEventHandler> processFailed_;
  EventList<ICoreWebView2WebMessageReceivedEventHandler> webMessageReceived_;
  EventList<ICoreWebView2NewWindowRequestedEventHandler> newWindowRequested_;
  EventList<ICoreWebView2DocumentTitleChangedEventHandler> documentTitleChanged_;
  EventList<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullScreenChanged_;
  EventList<ICoreWebView2WebResourceRequestedEventHandler> webResourceRequested_;
  EventList<ICoreWebView2WindowCloseRequestedEventHandler> windowCloseRequested_;
  EventList<ICoreWebView2DownloadStartingEventHandler> downloadStarting_;
  EventList<ICoreWebView2ZoomFactorChangedEventHandler> zoomFactorChanged_;
  EventList<ICoreWebView2MoveFocusRequestedEventHandler> moveFocusRequested_;
  EventList<ICoreWebView2FocusChangedEventHandler> gotFocus_;
  EventList<ICoreWebView2FocusChangedEventHandler> lostFocus_;
  EventList<ICoreWebView2AcceleratorKeyPressedEventHandler> acceleratorKeyPressed_;
  EventList<ICoreWebView2RasterizationScaleChangedEventHandler> rasterizationScaleChanged_;
  EventList<ICoreWebView2CursorChangedEventHandler> cursorChanged_;
};

// Lets go of every handler the browser holds. Handlers often hold references to the host's
// objects, which may in turn hold the controller, so keeping them past the end could keep that
// whole ring alive. close() calls this at once; after a process exit it waits until ProcessFailed
// has been raised, since that event still needs its list.
void BrowserImpl::releaseHandlers() {
  navigationStarting_.clear();
  contentLoading_.clear();
  sourceChanged_.clear();
  historyChanged_.clear();
  navigationCompleted_.clear();
  frameNavigationStarting_.clear();
  frameNavigationCompleted_.clear();
  scriptDialogOpening_.clear();
  permissionRequested_.clear();
  processFailed_.clear();
  webMessageReceived_.clear();
  newWindowRequested_.clear();
  documentTitleChanged_.clear();
  fullScreenChanged_.clear();
  webResourceRequested_.clear();
  windowCloseRequested_.clear();
  downloadStarting_.clear();
  zoomFactorChanged_.clear();
  moveFocusRequested_.clear();
  gotFocus_.clear();
  lostFocus_.clear();
  acceleratorKeyPressed_.clear();
  rasterizationScaleChanged_.clear();
  cursorChanged_.clear();
}

// ---- Settings ----

class SettingsObject final
    : public ComObject<stubs::StubCoreWebView2Settings6, IID_ICoreWebView2Settings6> {
 public:
  explicit SettingsObject(std::weak_ptr<BrowserImpl> browser) : browser_(std::move(browser)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    // The older settings interfaces are bases of ICoreWebView2Settings6 in a single chain, so one
    // pointer serves for them. Ids not listed go to ComObject.
    for (const IID* older :
         {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
          &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5}) {
      if (object && IsEqualIID(id, *older)) {
        *object = static_cast<ICoreWebView2Settings6*>(this);
        // COM requires the pointer handed out to carry its own reference, which the caller
        // releases.
        AddRef();
        return S_OK;
      }
    }
    return ComObject::QueryInterface(id, object);
  }

// Makes the getter and setter of one flag. The setter puts the value into the call's name, so the
// log shows for example "Settings.put_IsScriptEnabled 0". The BOOL is stored as given, without
// being turned into TRUE or FALSE.
#define QV_STANDIN_FLAG(Name, field)                                                        \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override {                              \
    return with("get_" #Name, [&](BrowserImpl& b) { return give(b.flags_.field, value); }); \
  }                                                                                         \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {                               \
    return with("put_" #Name + line(value), [&](BrowserImpl& b) {                           \
      b.flags_.field = value;                                                               \
      return S_OK;                                                                          \
    });                                                                                     \
  }
  QV_STANDIN_FLAG(IsScriptEnabled, script)
  QV_STANDIN_FLAG(IsWebMessageEnabled, webMessage)
  QV_STANDIN_FLAG(AreDefaultScriptDialogsEnabled, defaultScriptDialogs)
  QV_STANDIN_FLAG(IsStatusBarEnabled, statusBar)
  QV_STANDIN_FLAG(AreDevToolsEnabled, devTools)
  QV_STANDIN_FLAG(AreDefaultContextMenusEnabled, contextMenus)
  QV_STANDIN_FLAG(AreHostObjectsAllowed, hostObjects)
  QV_STANDIN_FLAG(IsZoomControlEnabled, zoomControl)
  QV_STANDIN_FLAG(IsBuiltInErrorPageEnabled, builtInErrorPage)
  QV_STANDIN_FLAG(AreBrowserAcceleratorKeysEnabled, acceleratorKeys)
  QV_STANDIN_FLAG(IsSwipeNavigationEnabled, swipeNavigation)
#undef QV_STANDIN_FLAG

 private:
  // Two checks in a row: the browser object must still exist, and then serve() asks whether it is
  // live. Both failures give kInvalidState and a log line under the same "Settings." name. The
  // locked pointer keeps the browser alive while the body runs.
  template <class Body>
  HRESULT with(const std::string& call, Body body) {
    auto browser = browser_.lock();
    if (!browser) return BrowserImpl::called("Settings." + call, kInvalidState);
    return browser->serve("Settings." + call, [&] { return body(*browser); });
  }
  std::weak_ptr<BrowserImpl> browser_;
};

// ---- Downloads ----

class DownloadObject final : public ComObject<stubs::StubCoreWebView2DownloadOperation,
                                              IID_ICoreWebView2DownloadOperation> {
 public:
  DownloadObject(std::weak_ptr<BrowserImpl> browser, std::wstring uri, std::wstring path)
      : path(std::move(path)), browser_(std::move(browser)), uri_(std::move(uri)) {}

  HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(
      ICoreWebView2BytesReceivedChangedEventHandler* h, EventRegistrationToken* t) override {
    return bytesChanged_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken t) override {
    return bytesChanged_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(
      ICoreWebView2EstimatedEndTimeChangedEventHandler* h, EventRegistrationToken* t) override {
    return endTimeChanged_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken t) override {
    return endTimeChanged_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* h,
                                             EventRegistrationToken* t) override {
    return stateChanged_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken t) override {
    return stateChanged_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return giveText(uri_, v); }
  HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* v) override { return giveText(L"", v); }
  HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* v) override {
    return giveText(L"application/octet-stream", v);
  }
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* v) override { return give(kTotal, v); }
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* v) override { return give(received_, v); }
  HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* v) override { return giveText(L"", v); }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* v) override { return giveText(path, v); }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* v) override {
    return give(state_, v);
  }
  HRESULT STDMETHODCALLTYPE
  get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* v) override {
    return give(reason_, v);
  }
  HRESULT STDMETHODCALLTYPE Cancel() override {
    // Logged before interrupt() runs, and answered with S_OK even when the download has already
    // ended, in which case interrupt() does nothing.
    BrowserImpl::called("Download.Cancel", S_OK);
    interrupt();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Pause() override { return BrowserImpl::called("Download.Pause", S_OK); }
  HRESULT STDMETHODCALLTYPE Resume() override {
    return BrowserImpl::called("Download.Resume", S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* v) override { return give<BOOL>(FALSE, v); }

  // The bytes arrive in one step, then it is done.
  void proceed() {
    // The queued steps own a reference, so the download goes on even if the host has released its
    // pointer.
    ComPtr<DownloadObject> self = ComPtr<DownloadObject>::share(this);
    Runtime::get().post([self] {
      if (!self->going()) return;
      self->received_ = kTotal;
      self->raise("BytesReceivedChanged", self->bytesChanged_);
      Runtime::get().post([self] {
        // Asked again because a handler of BytesReceivedChanged may have cancelled the download or
        // closed the browser. No file is written in that case.
        if (!self->going()) return;
        // As the runtime does: the finished file is written over whatever the path names.
        if (!self->writeFile()) {
          self->interrupt();
          return;
        }
        // Set before the event, so that a handler calling get_State finds the new value.
        self->state_ = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
        self->raise("StateChanged completed", self->stateChanged_);
      });
    });
  }
  // Ends the download if it is still in progress; a second call, or one after completion, changes
  // nothing and raises nothing. State and reason are set at once, while the event follows in a
  // later turn, so get_State right after Cancel already says interrupted.
  void interrupt() {
    if (state_ != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return;
    state_ = COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
    reason_ = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED;
    ComPtr<DownloadObject> self = ComPtr<DownloadObject>::share(this);
    Runtime::get().post([self] { self->raise("StateChanged interrupted", self->stateChanged_); });
  }

  // Open to DownloadStartingArgs, which lets the host replace it until the outcome is settled.
  std::wstring path;

 private:
  static constexpr INT64 kTotal = 1024;

  bool writeFile() const {
    // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others from opening it during
    // the write. A folder that does not exist makes the call fail, which the log records.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Runtime::get().log("error download could not write " + utf8(path.c_str()));
      return false;
    }
    const std::string bytes(kTotal, 'd');
    DWORD written = 0;
    // WriteFile can report success with fewer bytes written, so the count is compared as well: all
    // 1024 must be there for the download to count as completed.
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(file);
    Runtime::get().log("download wrote " + std::to_string(written) + " bytes to " +
                       utf8(path.c_str()));
    return ok;
  }

  // The download's steps depend on the browser too: once it is closed, exited or gone, they stop
  // without touching the state.
  bool going() const {
    auto browser = browser_.lock();
    return browser && browser->live() && state_ == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  }
  template <class List>
  void raise(const std::string& event, const List& list) {
    auto browser = browser_.lock();
    if (!browser || !browser->live()) {
      Runtime::get().log("event Download." + event + " dropped: closed");
      return;
    }
    // The browser's raise() calls the handlers directly, without another turn, because the callers
    // here already run from the queue. These events carry no arguments, hence the null.
    browser->raise("Download." + event, list, static_cast<ICoreWebView2DownloadOperation*>(this),
                   static_cast<IUnknown*>(nullptr));
  }

  std::weak_ptr<BrowserImpl> browser_;
  std::wstring uri_;
  INT64 received_ = 0;
  COREWEBVIEW2_DOWNLOAD_STATE state_ = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason_ = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
  EventList<ICoreWebView2BytesReceivedChangedEventHandler> bytesChanged_;
  EventList<ICoreWebView2EstimatedEndTimeChangedEventHandler> endTimeChanged_;
  EventList<ICoreWebView2StateChangedEventHandler> stateChanged_;
};

// Carries the host's decision about a new download. Handlers set cancel, handled and the path; the
// callback given to onSettled in the download command reads them. The setters refuse with
// kInvalidState once the outcome is settled, because the values have been acted on by then.
class DownloadStartingArgs final
    : public ComObject<stubs::StubCoreWebView2DownloadStartingEventArgs,
                       IID_ICoreWebView2DownloadStartingEventArgs> {
 public:
  DownloadStartingArgs(ComPtr<DownloadObject> operation, std::shared_ptr<Outcome> outcome)
      : operation_(std::move(operation)), outcome_(std::move(outcome)) {}
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** v) override {
    if (!v) return E_POINTER;
    // The caller gets a reference of its own, so it can keep the operation after these arguments
    // are gone and follow the download through its events.
    operation_->AddRef();
    *v = operation_.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* v) override { return give(cancel, v); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
    if (outcome_->settled()) return logged("put_Cancel", kInvalidState);
    cancel = v;
    return logged("put_Cancel " + std::to_string(v), S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* v) override {
    return giveText(operation_->path, v);
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR v) override {
    // An empty path is refused like a late one, so the operation keeps the path it had. An
    // accepted one goes straight into the operation, so get_ResultFilePath on either object shows
    // it at once.
    if (outcome_->settled() || !v || !*v) return logged("put_ResultFilePath", kInvalidState);
    operation_->path = v;
    return logged("put_ResultFilePath " + utf8(v), S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* v) override { return give(handled, v); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
    if (outcome_->settled()) return logged("put_Handled", kInvalidState);
    handled = v;
    return logged("put_Handled " + std::to_string(v), S_OK);
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    // outcome_ gives out the deferral and also decides when the arguments are settled, so both
    // must go through the same object.
    return logged("GetDeferral", outcome_->takeDeferral(deferral));
  }

  BOOL cancel = FALSE;
  BOOL handled = FALSE;

 private:
  static HRESULT logged(const std::string& call, HRESULT result) {
    return BrowserImpl::called("DownloadStartingArgs." + call, result);
  }
  ComPtr<DownloadObject> operation_;
  std::shared_ptr<Outcome> outcome_;
};

// ---- The view ----

class ViewObject final : public ComObject<stubs::StubCoreWebView2_4, IID_ICoreWebView2_4> {
 public:
  explicit ViewObject(std::shared_ptr<BrowserImpl> browser) : b_(std::move(browser)) {
    b_->view_ = this;
  }
  ~ViewObject() override { b_->view_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object && (IsEqualIID(id, IID_ICoreWebView2) || IsEqualIID(id, IID_ICoreWebView2_2) ||
                   IsEqualIID(id, IID_ICoreWebView2_3))) {
      *object = static_cast<ICoreWebView2_4*>(this);
      AddRef();
      return S_OK;
    }
    return ComObject::QueryInterface(id, object);
  }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    return b_->serve("get_Settings", [&] {
      if (!settings) return E_POINTER;
      // The new object comes with one reference, which adopt() takes over for settings_. The
      // AddRef below is the caller's.
      if (!b_->settings_) b_->settings_ = ComPtr<SettingsObject>::adopt(new SettingsObject(b_));
      b_->settings_->AddRef();
      *settings = b_->settings_.get();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override {
    return b_->serve("get_Source", [&] { return giveText(b_->source_, v); });
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR url) override {
    return b_->serve("Navigate" + line(utf8(url)), [&] {
      if (!url || !*url) return E_INVALIDARG;
      return b_->navigate(url);
    });
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    return b_->serve("NavigateToString" + line(utf8(html).size()), [&] {
      if (!html) return E_INVALIDARG;
      // The text is not shown or kept; only its size in the log tells calls apart. The host sees
      // the events of an ordinary navigation to about:blank.
      return b_->navigate(L"about:blank");
    });
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR source,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    return b_->serve("AddScriptToExecuteOnDocumentCreated" + line(utf8(source).size()), [&] {
      if (!source) return E_INVALIDARG;
      // Counted up first, so the ids run standin-script-1, standin-script-2 and so on for each
      // browser. The number is used up even when the host passes no handler.
      const std::wstring id = L"standin-script-" + std::to_wstring(++b_->scripts_);
      if (done) {
        // The host may release its handler as soon as this call returns, so the queue needs a
        // reference until Invoke is over. ExecuteScript does the same below.
        done->AddRef();
        // Posted directly and not through later(), so the completion arrives even if the browser
        // has been closed in between.
        Runtime::get().post([done, id] {
          Runtime::get().log("completion AddScriptToExecuteOnDocumentCreated " + utf8(id.c_str()));
          done->Invoke(S_OK, id.c_str());
          done->Release();
        });
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
    return b_->serve("RemoveScriptToExecuteOnDocumentCreated" + line(utf8(id)),
                     [&] { return S_OK; });
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) override {
    return b_->serve("ExecuteScript" + line(utf8(script).size()), [&] {
      if (done) {
        done->AddRef();
        Runtime::get().post([done] {
          // No script is run. "null" is the JSON that a script without a value yields, so a host
          // can parse the answer as usual.
          done->Invoke(S_OK, L"null");
          done->Release();
        });
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    return b_->serve("Reload", [&] { return b_->navigate(b_->source_); });
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    return b_->serve("PostWebMessageAsJson" + line(utf8(json)), [&] { return S_OK; });
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    return b_->serve("PostWebMessageAsString" + line(utf8(text)), [&] { return S_OK; });
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* v) override {
    return b_->serve("get_BrowserProcessId", [&] { return give<UINT32>(4242, v); });
  }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* v) override {
    return b_->serve("get_CanGoBack",
                     [&] { return give<BOOL>(!b_->history_.empty() && b_->historyAt_ > 0, v); });
  }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* v) override {
    // Adding 1 on the left avoids size() - 1, which would wrap round to a huge number for an empty
    // history. With historyAt_ 0 and no entries, 1 < 0 is false.
    return b_->serve("get_CanGoForward",
                     [&] { return give<BOOL>(b_->historyAt_ + 1 < b_->history_.size(), v); });
  }
  HRESULT STDMETHODCALLTYPE GoBack() override {
    return b_->serve("GoBack", [&] {
      // Without a page to go back to, the call succeeds and does nothing, so no event follows.
      // This check also keeps the index below from going under 0.
      if (b_->history_.empty() || b_->historyAt_ == 0) return S_OK;
      b_->goingBack_ = true;
      return b_->navigate(b_->history_[b_->historyAt_ - 1]);
    });
  }
  HRESULT STDMETHODCALLTYPE GoForward() override {
    return b_->serve("GoForward", [&] { return S_OK; });
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    return b_->serve("Stop", [&] {
      // Forgets the navigation without raising an event. A complete() that runs after this finds
      // nothing pending and logs that.
      b_->pendingNavigation_.reset();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* v) override {
    return b_->serve("get_DocumentTitle", [&] { return giveText(b_->title_, v); });
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* v) override {
    return b_->serve("get_ContainsFullScreenElement", [&] { return give<BOOL>(FALSE, v); });
  }

// Makes the add and remove methods of one event over the list of that name in BrowserImpl. Both go
// through serve(), so they fail with kInvalidState once the browser is closed or exited; close()
// has released the handlers by then, and a host need not remove them.
#define QV_STANDIN_EVENT(Event, Handler, list)                                           \
  HRESULT STDMETHODCALLTYPE add_##Event(Handler* handler, EventRegistrationToken* token) \
      override {                                                                         \
    return b_->serve("add_" #Event, [&] { return b_->list.add(handler, token); });       \
  }                                                                                      \
  HRESULT STDMETHODCALLTYPE remove_##Event(EventRegistrationToken token) override {      \
    return b_->serve("remove_" #Event + line(token.value),                               \
                     [&] { return b_->list.remove(token); });                            \
  }
  QV_STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler,
                   navigationStarting_)
  QV_STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, contentLoading_)
  QV_STANDIN_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler, sourceChanged_)
  QV_STANDIN_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler, historyChanged_)
  QV_STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler,
                   navigationCompleted_)
  QV_STANDIN_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler,
                   frameNavigationStarting_)
  QV_STANDIN_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler,
                   frameNavigationCompleted_)
  QV_STANDIN_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler,
                   scriptDialogOpening_)
  QV_STANDIN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler,
                   permissionRequested_)
  QV_STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, processFailed_)
  QV_STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler,
                   webMessageReceived_)
  QV_STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler,
                   newWindowRequested_)
  QV_STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler,
                   documentTitleChanged_)
  QV_STANDIN_EVENT(ContainsFullScreenElementChanged,
                   ICoreWebView2ContainsFullScreenElementChangedEventHandler, fullScreenChanged_)
  QV_STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler,
                   webResourceRequested_)
  QV_STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler,
                   windowCloseRequested_)
  QV_STANDIN_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, downloadStarting_)
#undef QV_STANDIN_EVENT

 private:
  std::shared_ptr<BrowserImpl> b_;
};

// ---- The controller: composition controller and controller in one object ----

// The page's provider comes with the second interface; the third's drags it does not take.
class ControllerObject final : public ComObject<stubs::StubCoreWebView2CompositionController3,
                                                IID_ICoreWebView2CompositionController>,
                               public stubs::StubCoreWebView2Controller3 {
 public:
  // The view is made together with the controller, so viewSender() has something to give from the
  // first event on.
  explicit ControllerObject(std::shared_ptr<BrowserImpl> browser)
      : b_(browser), view_(ComPtr<ViewObject>::adopt(new ViewObject(browser))) {
    b_->controller_ = this;
  }
  // Close runs by itself when the last reference goes.
  ~ControllerObject() override {
    // The members still exist while this body runs, so close() can take a reference to the view
    // for the event after closing. A browser whose process has exited is left alone here.
    if (b_->live()) b_->close();
    b_->controller_ = nullptr;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    // These ids belong to the second base, whose part of the object lies at another address. The
    // cast shifts the pointer there; without it the caller would use the method table of the
    // composition controller.
    if (object && (IsEqualIID(id, IID_ICoreWebView2Controller) ||
                   IsEqualIID(id, IID_ICoreWebView2Controller2) ||
                   IsEqualIID(id, IID_ICoreWebView2Controller3))) {
      *object = static_cast<ICoreWebView2Controller3*>(this);
      AddRef();
      return S_OK;
    }
    if (object && IsEqualIID(id, IID_ICoreWebView2CompositionController2)) {
      *object = static_cast<ICoreWebView2CompositionController2*>(this);
      AddRef();
      return S_OK;
    }
    return ComObject::QueryInterface(id, object);
  }
  // Both bases declare AddRef and Release. Overriding them once here makes the two chains share
  // one count, so a reference taken through one interface can be released through the other.
  ULONG STDMETHODCALLTYPE AddRef() override { return ComObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return ComObject::Release(); }

  // Composition controller.
  HRESULT STDMETHODCALLTYPE get_RootVisualTarget(IUnknown** target) override {
    return b_->serve("get_RootVisualTarget", [&] {
      if (!target) return E_POINTER;
      *target = b_->rootTarget_.get();
      // Having no target is a valid answer: the caller gets null and S_OK.
      if (*target) (*target)->AddRef();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_RootVisualTarget(IUnknown* target) override {
    return b_->serve("put_RootVisualTarget" + line(target ? "visual" : "none"),
                     [&] { return b_->putRootVisualTarget(target); });
  }
  HRESULT STDMETHODCALLTYPE SendMouseInput(COREWEBVIEW2_MOUSE_EVENT_KIND kind,
                                           COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS keys, UINT32 data,
                                           POINT at) override {
    return b_->serve("SendMouseInput" + line(kind, keys, data, at.x, at.y), [&] { return S_OK; });
  }
  HRESULT STDMETHODCALLTYPE SendPointerInput(COREWEBVIEW2_POINTER_EVENT_KIND kind,
                                             ICoreWebView2PointerInfo* info) override {
    // Read before the call is served, because the log line needs them. Without info the line shows
    // zeros and the call fails with E_INVALIDARG.
    UINT32 pointer = 0;
    POINT at{};
    if (info) {
      info->get_PointerId(&pointer);
      info->get_PixelLocation(&at);
    }
    return b_->serve("SendPointerInput" + line(kind, pointer, at.x, at.y),
                     [&] { return info ? S_OK : E_INVALIDARG; });
  }
  HRESULT STDMETHODCALLTYPE get_Cursor(HCURSOR* cursor) override {
    return b_->serve("get_Cursor", [&] {
      // System cursors loaded by id from a null instance are shared, so the host must not destroy
      // the handle.
      return give(LoadCursorW(nullptr, MAKEINTRESOURCEW(b_->cursor_)), cursor);
    });
  }
  HRESULT STDMETHODCALLTYPE get_SystemCursorId(UINT32* id) override {
    return b_->serve("get_SystemCursorId", [&] { return give(b_->cursor_, id); });
  }
  HRESULT STDMETHODCALLTYPE get_AutomationProvider(IUnknown** provider) override {
    // Cleared ahead of serve(), so the host does not find an old pointer there when a closed
    // browser refuses the call.
    if (provider) *provider = nullptr;
    return b_->serve("get_AutomationProvider", [&] {
      if (!provider) return E_POINTER;
      ComPtr<IRawElementProviderSimple> page = b_->automation();
      *provider = page.get();
      // The local pointer drops its reference at the end of the body. This one belongs to the
      // caller.
      page->AddRef();
      return S_OK;
    });
  }

  // Controller.
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) override {
    return b_->serve("get_IsVisible", [&] { return give(b_->visible_, v); });
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
    return b_->serve("put_IsVisible" + line(v), [&] {
      // Any value other than 0 is kept as TRUE, so get_IsVisible may answer 1 where the host
      // passed 2.
      b_->visible_ = v ? TRUE : FALSE;
      b_->refreshView();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* r) override {
    return b_->serve("get_Bounds", [&] { return give(b_->bounds_, r); });
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    return b_->serve("put_Bounds" + line(r.left, r.top, r.right, r.bottom), [&] {
      // Turned-over rectangles are refused and the old bounds stay. Equal edges pass, so an empty
      // view is allowed.
      if (r.right < r.left || r.bottom < r.top) return E_INVALIDARG;
      b_->bounds_ = r;
      b_->refreshView();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* v) override {
    return b_->serve("get_ZoomFactor", [&] { return give(b_->zoom_, v); });
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double v) override {
    return b_->serve("put_ZoomFactor" + line(v), [&] { return setZoom(v); });
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT r, double zoom) override {
    return b_->serve("SetBoundsAndZoomFactor" + line(r.left, r.top, r.right, r.bottom, zoom), [&] {
      b_->bounds_ = r;
      b_->refreshView();
      return setZoom(zoom);
    });
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    return b_->serve("MoveFocus" + line(reason), [&] {
      // GotFocus is raised when the focus is gained; calling again with the focus already held
      // succeeds without another event. The flag is set at once and the event follows in a later
      // turn.
      if (!b_->focused_) {
        b_->focused_ = true;
        b_->later("GotFocus", [](BrowserImpl& b) {
          b.raise("GotFocus", b.gotFocus_, b.controllerSender(), static_cast<IUnknown*>(nullptr));
        });
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* v) override {
    return b_->serve("get_ParentWindow", [&] { return give(b_->parent_, v); });
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override {
    return b_->serve("put_ParentWindow", [&] { return E_NOTIMPL; });
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return b_->serve("NotifyParentWindowPositionChanged", [&] { return S_OK; });
  }
  // Does not go through serve(), because closing must also work after the process has exited, and
  // closing twice must succeed.
  HRESULT STDMETHODCALLTYPE Close() override { return b_->close(); }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    return b_->serve("get_CoreWebView2", [&] {
      if (!view) return E_POINTER;
      view_->AddRef();
      *view = view_.get();
      return S_OK;
    });
  }

  // Controller2 and 3.
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* v) override {
    return b_->serve("get_DefaultBackgroundColor", [&] { return give(b_->background_, v); });
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override {
    // The colour parts are bytes, which a stream would print as characters. As int, opaque white
    // is logged as "255 255 255 255", alpha first.
    return b_->serve("put_DefaultBackgroundColor" + line(int{c.A}, int{c.R}, int{c.G}, int{c.B}),
                     [&] {
                       // Only opaque or fully transparent backgrounds are supported.
                       if (c.A != 0 && c.A != 255) return E_INVALIDARG;
                       b_->background_ = c;
                       return S_OK;
                     });
  }
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* v) override {
    return b_->serve("get_RasterizationScale", [&] { return give(b_->scale_, v); });
  }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double v) override {
    return b_->serve("put_RasterizationScale" + line(v), [&] {
      // Written as a negation so that NaN is refused along with 0 and negative numbers:
      // comparisons with NaN are false.
      if (!(v > 0)) return E_INVALIDARG;
      // Setting the scale it already has raises no event, so a host that sets it from its own
      // handler does not go round in circles.
      if (v != b_->scale_) {
        b_->scale_ = v;
        b_->later("RasterizationScaleChanged", [](BrowserImpl& b) {
          b.raise("RasterizationScaleChanged", b.rasterizationScaleChanged_, b.controllerSender(),
                  static_cast<IUnknown*>(nullptr));
        });
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* v) override {
    return b_->serve("get_ShouldDetectMonitorScaleChanges",
                     [&] { return give(b_->detectScale_, v); });
  }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL v) override {
    return b_->serve("put_ShouldDetectMonitorScaleChanges" + line(v), [&] {
      b_->detectScale_ = v;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* v) override {
    return b_->serve("get_BoundsMode", [&] { return give(b_->boundsMode_, v); });
  }
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE v) override {
    return b_->serve("put_BoundsMode" + line(v), [&] {
      b_->boundsMode_ = v;
      return S_OK;
    });
  }

// The same pair of methods as for the view's events. The lists sit in BrowserImpl as well, so
// releaseHandlers() covers the events of both objects.
#define QV_STANDIN_EVENT(Event, Handler, list)                                           \
  HRESULT STDMETHODCALLTYPE add_##Event(Handler* handler, EventRegistrationToken* token) \
      override {                                                                         \
    return b_->serve("add_" #Event, [&] { return b_->list.add(handler, token); });       \
  }                                                                                      \
  HRESULT STDMETHODCALLTYPE remove_##Event(EventRegistrationToken token) override {      \
    return b_->serve("remove_" #Event + line(token.value),                               \
                     [&] { return b_->list.remove(token); });                            \
  }
  QV_STANDIN_EVENT(CursorChanged, ICoreWebView2CursorChangedEventHandler, cursorChanged_)
  QV_STANDIN_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler,
                   zoomFactorChanged_)
  QV_STANDIN_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler,
                   moveFocusRequested_)
  QV_STANDIN_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler, gotFocus_)
  QV_STANDIN_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler, lostFocus_)
  QV_STANDIN_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler,
                   acceleratorKeyPressed_)
  QV_STANDIN_EVENT(RasterizationScaleChanged, ICoreWebView2RasterizationScaleChangedEventHandler,
                   rasterizationScaleChanged_)
#undef QV_STANDIN_EVENT

 private:
  // Shared by put_ZoomFactor and SetBoundsAndZoomFactor, and called inside serve() by both, so the
  // browser is live here. NaN, 0 and negative factors are refused. Going from 1.0 to 1.5 queues
  // one event; setting 1.5 again queues none.
  HRESULT setZoom(double zoom) {
    if (!(zoom > 0)) return E_INVALIDARG;
    if (zoom != b_->zoom_) {
      b_->zoom_ = zoom;
      b_->later("ZoomFactorChanged", [](BrowserImpl& b) {
        b.raise("ZoomFactorChanged", b.zoomFactorChanged_, b.controllerSender(),
                static_cast<IUnknown*>(nullptr));
      });
    }
    return S_OK;
  }

  std::shared_ptr<BrowserImpl> b_;
  ComPtr<ViewObject> view_;
};

// These three are defined down here because turning the raw pointers into interface pointers needs
// the complete classes. They add no reference, and give null once the object is gone.
ICoreWebView2* BrowserImpl::viewSender() const {
  return view_;
}
ICoreWebView2Controller* BrowserImpl::controllerSender() const {
  // Goes through the second base on purpose: handlers of controller events expect that chain.
  // compositionSender() below converts to the first base instead.
  return static_cast<ICoreWebView2Controller3*>(controller_);
}
ICoreWebView2CompositionController* BrowserImpl::compositionSender() const {
  return controller_;
}

// The state changes before anything is torn down, so a call that comes in during the work is
// already refused. Calling it again answers S_OK without doing anything. From the exited state it
// still drops the visual and the handlers, but the armed event is left out, since wasLive is
// false.
HRESULT BrowserImpl::close() {
  if (life_ == Life::closed) return called("Close", S_OK);
  const bool wasLive = live();
  life_ = Life::closed;
  window_.destroy();
  rootTarget_.reset();
  visualInfo_.reset();
  pendingNavigation_.reset();
  if (wasLive && eventAfterClose_) {
    // An event that was on its way when the host closed the browser still arrives.
    auto handlers = navigationCompleted_.take();
    // The controller's destructor may be what is closing the browser. This reference keeps the
    // view valid as sender until the event has been raised.
    ComPtr<ICoreWebView2> sender = ComPtr<ICoreWebView2>::share(view_);
    // Goes around later() on purpose, as that would drop the event of a closed browser. It needs
    // nothing from the browser itself, which may be gone by then.
    Runtime::get().post([handlers, sender] {
      Runtime::get().log("event NavigationCompleted after-close handlers=" +
                         std::to_string(handlers.size()));
      auto args = ComPtr<NavigationCompletedArgs>::adopt(
          new NavigationCompletedArgs(TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0));
      for (auto* handler : handlers) {
        handler->Invoke(sender.get(), args.get());
        handler->Release();
      }
    });
  }
  releaseHandlers();
  return called("Close", S_OK);
}

void BrowserImpl::processExited() {
  // A browser that is already closed stays closed and raises nothing; a second exit report is
  // ignored as well.
  if (!live()) return;
  life_ = Life::exited;
  window_.destroy();
  pendingNavigation_.reset();
  // The browser is closed already when the host hears of it.
  std::weak_ptr<BrowserImpl> weak = shared_from_this();
  // later() cannot be used, since it drops events of a browser that is not live.
  Runtime::get().post([weak] {
    auto self = weak.lock();
    // If the host has closed the browser since, its handlers are released and there is no one left
    // to tell.
    if (!self || self->life_ != Life::exited) return;
    auto args = ComPtr<ProcessFailedArgs>::adopt(
        new ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED));
    // Held during the calls because a handler may well release the controller and with it the
    // view.
    ComPtr<ICoreWebView2> sender = ComPtr<ICoreWebView2>::share(self->viewSender());
    self->raise("ProcessFailed browser-exited", self->processFailed_, sender.get(), args.get());
    self->releaseHandlers();
  });
}

HRESULT BrowserImpl::putRootVisualTarget(IUnknown* target) {
  // Passing null takes the view off the visual tree. Both pointers go, and refreshView() then
  // hides the view, as it needs a target.
  if (!target) {
    rootTarget_.reset();
    visualInfo_.reset();
    refreshView();
    return S_OK;
  }
  // The runtime connects its own tree under a DirectComposition visual.
  ComPtr<IDCompositionVisual> visual;
  // Only a question of what the object is; the pointer is not used further. A refused target
  // leaves the previous one in place.
  if (FAILED(target->QueryInterface(hooks::kCompositionVisualId, visual.putVoid()))) {
    return E_INVALIDARG;
  }
  rootTarget_ = ComPtr<IUnknown>::share(target);
  // Emptied before the query, so that no offset from the former visual remains if the new one
  // lacks this interface. The result of the query is not checked: without the interface the view
  // counts as attached and sits at 0, 0.
  visualInfo_.reset();
  target->QueryInterface(hooks::kStandInVisualId, visualInfo_.putVoid());
  refreshView();
  return S_OK;
}

RECT BrowserImpl::viewPlace() const {
  float x = 0;
  float y = 0;
  if (visualInfo_) visualInfo_->GetOffset(&x, &y);
  // The root visual places the view; Bounds gives its size (its corner says where that is
  // in the parent window, for popups and input, and moves nothing).
  const LONG left = static_cast<LONG>(x);
  const LONG top = static_cast<LONG>(y);
  return RECT{left, top, left + bounds_.right - bounds_.left, top + bounds_.bottom - bounds_.top};
}

// Brings the window in line with the present state. To be called after a change to visibility,
// bounds or target; the setters here do so. Changes in the visual itself, such as its offset, are
// picked up only when this runs again.
void BrowserImpl::refreshView() {
  BOOL attached = TRUE;
  if (visualInfo_) visualInfo_->IsAttached(&attached);
  // The view shows only if all four hold. Attached starts as TRUE, so a visual that gives no facts
  // does not hide the view.
  const bool shown = live() && visible_ && rootTarget_ && attached;
  std::string change = window_.show(viewPlace(), shown, Runtime::get().colour());
  // An empty text means there is nothing to report, which keeps repeated refreshes out of the log.
  if (!change.empty()) Runtime::get().log(change);
}

ComPtr<IRawElementProviderSimple> BrowserImpl::automation() {
  if (!automation_) {
    // The browser owns the provider, so the provider's callback must not own the browser. The
    // facts are worked out at each request and not stored, so they follow the view as it moves; a
    // closed browser gives none.
    automation_ = makePageAutomation([weak = weak_from_this()]() -> std::optional<PageFacts> {
      auto self = weak.lock();
      if (!self || !self->live()) return std::nullopt;
      PageFacts facts{self->id_, self->viewPlace()};
      // Turns the place from the parent's client coordinates into screen coordinates. The
      // rectangle is passed as two points, hence the 2.
      MapWindowPoints(self->parent_, HWND_DESKTOP, reinterpret_cast<POINT*>(&facts.screenBounds),
                      2);
      return facts;
    });
  }
  return automation_;
}

// Queues the navigation and returns S_OK at once; nothing is changed yet. The first turn raises
// NavigationStarting, the second records the address and raises SourceChanged and HistoryChanged,
// and the third completes if autocomplete is on. Otherwise the navigation stays pending until a
// complete-navigation or fail-navigation command.
HRESULT BrowserImpl::navigate(const std::wstring& url) {
  later("NavigationStarting", [url](BrowserImpl& b) {
    // The number is drawn when the event goes out. The completion carries the same one, so the
    // host can match the two.
    const UINT64 id = ++b.nextNavigation_;
    auto args = ComPtr<NavigationStartingArgs>::adopt(new NavigationStartingArgs(url, id));
    b.raise("NavigationStarting " + utf8(url.c_str()), b.navigationStarting_, b.viewSender(),
            args.get());
    // A handler may have closed the browser, in which case neither an outcome nor a completion may
    // follow.
    if (!b.live()) return;
    if (args->cancel) {
      Runtime::get().log("outcome NavigationStarting canceled");
      auto done = ComPtr<NavigationCompletedArgs>::adopt(
          new NavigationCompletedArgs(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, id));
      // A cancelled navigation completes in the same turn, as failed. The address and the history
      // stay untouched, since those change in the next step.
      b.raise("NavigationCompleted canceled", b.navigationCompleted_, b.viewSender(), done.get());
      return;
    }
    Runtime::get().log("outcome NavigationStarting proceeds");
    // Set only after the host has let the navigation proceed. From here on complete() has
    // something to report.
    b.pendingNavigation_ = id;
    b.later("SourceChanged", [url](BrowserImpl& b) {
      b.source_ = url;
      if (std::exchange(b.goingBack_, false)) {
        // The entries after the current one are kept: with pages A, B, C at index 2, going back
        // gives index 1 with all three still there, so get_CanGoForward answers TRUE.
        --b.historyAt_;
      } else {
        // A new address drops what lay ahead: with A, B, C at index 1, going to D cuts the list to
        // A, B and makes it A, B, D at index 2. The check for an empty list matters, as resize(1)
        // would otherwise put a blank entry before the first page.
        if (!b.history_.empty()) b.history_.resize(b.historyAt_ + 1);
        b.history_.push_back(url);
        b.historyAt_ = b.history_.size() - 1;
      }
      auto source = ComPtr<SourceChangedArgs>::adopt(new SourceChangedArgs);
      b.raise("SourceChanged " + utf8(url.c_str()), b.sourceChanged_, b.viewSender(), source.get());
      if (!b.live()) return;
      b.raise("HistoryChanged", b.historyChanged_, b.viewSender(), static_cast<IUnknown*>(nullptr));
      if (Runtime::get().autocomplete()) {
        b.later("NavigationCompleted",
                [](BrowserImpl& b) { b.complete(TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN); });
      }
    });
  });
  return S_OK;
}

// Ends the pending navigation and raises its one NavigationCompleted. Runs inside a queued turn,
// from autocomplete or from a command. If nothing is pending, for instance after Stop or a
// renderer exit, it logs an error and raises nothing.
void BrowserImpl::complete(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  if (!pendingNavigation_) {
    Runtime::get().log("error no navigation to complete");
    return;
  }
  // Emptied before the handlers run, so the navigation is over from their point of view and a
  // second completion cannot report it again.
  const UINT64 id = *std::exchange(pendingNavigation_, std::nullopt);
  auto args =
      ComPtr<NavigationCompletedArgs>::adopt(new NavigationCompletedArgs(success, status, id));
  raise(success ? std::string("NavigationCompleted success")
                : "NavigationCompleted failed " + std::to_string(static_cast<long long>(status)),
        navigationCompleted_, viewSender(), args.get());
}

// Runs one text command. Most branches check the argument now and queue the event with later().
// The result says only whether the name is known: a known command with a bad argument logs an
// error and still gives true, so false is left for names that no branch takes.
bool BrowserImpl::command(const std::string& name, const std::string& argument) {
  auto& runtime = Runtime::get();
  if (name == "complete-navigation") {
    later("NavigationCompleted",
          [](BrowserImpl& b) { b.complete(TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN); });
  } else if (name == "fail-navigation") {
    auto status = number(argument);
    if (!status) {
      runtime.log("error fail-navigation needs a web error status number");
      return true;
    }
    // Out-of-range numbers go through as they are: the host must cope.
    const auto raw = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(*status);
    later("NavigationCompleted", [raw](BrowserImpl& b) { b.complete(FALSE, raw); });
  } else if (name == "renderer-exit" || name == "process-failed-kind") {
    // renderer-exit is process-failed-kind with the kind filled in. Neither changes life_,
    // whatever the number: only processExited() ends a browser that way.
    long long kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
    if (name == "process-failed-kind") {
      auto given = number(argument);
      if (!given) {
        runtime.log("error process-failed-kind needs a number");
        return true;
      }
      kind = *given;
    }
    const auto raw = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind);
    // Both forms of the number are captured: raw for the arguments, and kind for the log, which
    // shows a number without a named constant just as it was given.
    later("ProcessFailed", [raw, kind](BrowserImpl& b) {
      // The page is gone and its navigation with it; the controller lives on.
      if (raw == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
        b.pendingNavigation_.reset();
      }
      auto args = ComPtr<ProcessFailedArgs>::adopt(new ProcessFailedArgs(raw));
      b.raise("ProcessFailed kind=" + std::to_string(kind), b.processFailed_, b.viewSender(),
              args.get());
    });
  } else if (name == "new-window") {
    const std::wstring url = wide(argument);
    later("NewWindowRequested", [url](BrowserImpl& b) {
      auto outcome = std::make_shared<Outcome>("NewWindowRequested");
      auto args = ComPtr<NewWindowArgs>::adopt(new NewWindowArgs(url, outcome));
      // Registered before the handlers run, so that the outcome finds it whenever it settles. The
      // arguments are captured because their values are read only then.
      outcome->onSettled([args] {
        // A window supplied by the host counts first, then the handled mark. With neither, the
        // outcome is a popup.
        const char* what = args->newWindow ? "new-view" : args->handled ? "handled" : "popup";
        Runtime::get().log(std::string("outcome NewWindowRequested ") + what);
      });
      b.raise("NewWindowRequested " + utf8(url.c_str()), b.newWindowRequested_, b.viewSender(),
              args.get());
      // Must follow raise(): it tells the outcome that the handlers have had their say.
      outcome->handlersReturned();
    });
  } else if (name == "download") {
    const std::wstring url = wide(argument);
    later("DownloadStarting", [url](BrowserImpl& b) {
      auto operation = ComPtr<DownloadObject>::adopt(new DownloadObject(
          b.weak_from_this(), url, L"C:\\users\\standin\\Downloads\\" + fileNameOf(url)));
      auto outcome = std::make_shared<Outcome>("DownloadStarting");
      auto args = ComPtr<DownloadStartingArgs>::adopt(new DownloadStartingArgs(operation, outcome));
      // Nothing is written until the host has decided, so a changed path or a cancellation takes
      // effect in time. Only cancel steers the download; handled shows up in the log alone.
      outcome->onSettled([args, operation] {
        Runtime::get().log(
            "outcome DownloadStarting " + std::string(args->cancel ? "canceled" : "saves") + " " +
            utf8(operation->path.c_str()) + " dialog=" + (args->handled ? "hidden" : "shown"));
        if (args->cancel) {
          operation->interrupt();
        } else {
          operation->proceed();
        }
      });
      b.raise("DownloadStarting " + utf8(url.c_str()), b.downloadStarting_, b.viewSender(),
              args.get());
      outcome->handlersReturned();
    });
  } else if (name == "script-dialog") {
    // Splits at the first space: "confirm Really leave?" gives the kind confirm and the message
    // "Really leave?". Without a space the whole argument is the kind and the message is empty.
    const auto space = argument.find(' ');
    auto kind = dialogKind(argument.substr(0, space));
    if (!kind) {
      runtime.log("error script-dialog needs alert, confirm, prompt or beforeunload");
      return true;
    }
    const std::wstring message = wide(space == std::string::npos ? "" : argument.substr(space + 1));
    const std::string kindName = argument.substr(0, space);
    later("ScriptDialogOpening", [kind = *kind, kindName, message](BrowserImpl& b) {
      // Only a host that turned the default dialogs off hears of them.
      if (b.flags_.defaultScriptDialogs) {
        Runtime::get().log("outcome ScriptDialogOpening default-dialog " + kindName);
        return;
      }
      auto outcome = std::make_shared<Outcome>("ScriptDialogOpening");
      auto args =
          ComPtr<ScriptDialogArgs>::adopt(new ScriptDialogArgs(b.source_, kind, message, outcome));
      outcome->onSettled([args, kindName] {
        Runtime::get().log("outcome ScriptDialogOpening " + kindName +
                           " accepted=" + std::to_string(args->accepted) +
                           " result=" + utf8(args->resultText.c_str()));
      });
      b.raise("ScriptDialogOpening " + kindName + " " + utf8(message.c_str()),
              b.scriptDialogOpening_, b.viewSender(), args.get());
      outcome->handlersReturned();
    });
  } else if (name == "web-message" || name == "web-message-huge") {
    // The argument is passed on as it is, without a check that it is JSON.
    std::wstring json = wide(argument);
    if (name == "web-message-huge") {
      auto bytes = number(argument);
      if (!bytes || *bytes < 0) {
        runtime.log("error web-message-huge needs a size");
        return true;
      }
      // Builds a JSON string of the wanted length between two quotes: 5 gives five x, and the log
      // then says 7, as json.size() counts the quotes.
      json = L"\"" + std::wstring(static_cast<std::size_t>(*bytes), L'x') + L"\"";
    }
    later("WebMessageReceived", [json](BrowserImpl& b) {
      auto args = ComPtr<WebMessageArgs>::adopt(new WebMessageArgs(b.source_, json));
      b.raise("WebMessageReceived bytes=" + std::to_string(json.size()), b.webMessageReceived_,
              b.viewSender(), args.get());
    });
  } else if (name == "cursor") {
    auto id = number(argument);
    if (!id) {
      runtime.log("error cursor needs a system cursor id");
      return true;
    }
    const auto cursor = static_cast<UINT32>(*id);
    later("CursorChanged", [cursor](BrowserImpl& b) {
      // Changed before the event, so that a handler calling get_Cursor or get_SystemCursorId gets
      // the new cursor. The title command keeps the same order.
      b.cursor_ = cursor;
      b.raise("CursorChanged " + std::to_string(cursor), b.cursorChanged_, b.compositionSender(),
              static_cast<IUnknown*>(nullptr));
    });
  } else if (name == "title") {
    const std::wstring title = wide(argument);
    later("DocumentTitleChanged", [title](BrowserImpl& b) {
      b.title_ = title;
      b.raise("DocumentTitleChanged " + utf8(title.c_str()), b.documentTitleChanged_,
              b.viewSender(), static_cast<IUnknown*>(nullptr));
    });
  } else if (name == "event-after-close") {
    // Takes effect at once, without a queued turn, so a close() right after the command already
    // sees it.
    eventAfterClose_ = true;
    runtime.log("armed event-after-close");
  } else {
    return false;
  }
  return true;
}

// ---- The environment ----

class PointerInfoObject final
    : public ComObject<stubs::StubCoreWebView2PointerInfo, IID_ICoreWebView2PointerInfo> {
 public:
// Makes getter, setter and storage of one property. The braces zero the storage, so a property
// that was not set reads as 0, or as an empty rectangle or point.
#define QV_STANDIN_FIELD(Name, Type)                       \
  HRESULT STDMETHODCALLTYPE get_##Name(Type* v) override { \
    return give(Name##_, v);                               \
  }                                                        \
  HRESULT STDMETHODCALLTYPE put_##Name(Type v) override {  \
    Name##_ = v;                                           \
    return S_OK;                                           \
  }                                                        \
  Type Name##_{};
  QV_STANDIN_FIELD(PointerKind, DWORD)
  QV_STANDIN_FIELD(PointerId, UINT32)
  QV_STANDIN_FIELD(FrameId, UINT32)
  QV_STANDIN_FIELD(PointerFlags, UINT32)
  QV_STANDIN_FIELD(PointerDeviceRect, RECT)
  QV_STANDIN_FIELD(DisplayRect, RECT)
  QV_STANDIN_FIELD(PixelLocation, POINT)
  QV_STANDIN_FIELD(HimetricLocation, POINT)
  QV_STANDIN_FIELD(PixelLocationRaw, POINT)
  QV_STANDIN_FIELD(HimetricLocationRaw, POINT)
  QV_STANDIN_FIELD(Time, DWORD)
  QV_STANDIN_FIELD(HistoryCount, UINT32)
  QV_STANDIN_FIELD(InputData, INT32)
  QV_STANDIN_FIELD(KeyStates, DWORD)
  QV_STANDIN_FIELD(PerformanceCount, UINT64)
  QV_STANDIN_FIELD(ButtonChangeKind, INT32)
  QV_STANDIN_FIELD(PenFlags, UINT32)
  QV_STANDIN_FIELD(PenMask, UINT32)
  QV_STANDIN_FIELD(PenPressure, UINT32)
  QV_STANDIN_FIELD(PenRotation, UINT32)
  QV_STANDIN_FIELD(PenTiltX, INT32)
  QV_STANDIN_FIELD(PenTiltY, INT32)
  QV_STANDIN_FIELD(TouchFlags, UINT32)
  QV_STANDIN_FIELD(TouchMask, UINT32)
  QV_STANDIN_FIELD(TouchContact, RECT)
  QV_STANDIN_FIELD(TouchContactRaw, RECT)
  QV_STANDIN_FIELD(TouchOrientation, UINT32)
  QV_STANDIN_FIELD(TouchPressure, UINT32)
#undef QV_STANDIN_FIELD
};

// Entry point for the host. It makes browsers but does not keep them: they share state_, which
// therefore outlives this object as long as one of them needs it.
class EnvironmentObject final
    : public ComObject<stubs::StubCoreWebView2Environment3, IID_ICoreWebView2Environment3> {
 public:
  EnvironmentObject() : state_(std::make_shared<EnvironmentState>()) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object && (IsEqualIID(id, IID_ICoreWebView2Environment) ||
                   IsEqualIID(id, IID_ICoreWebView2Environment2))) {
      *object = static_cast<ICoreWebView2Environment3*>(this);
      AddRef();
      return S_OK;
    }
    return ComObject::QueryInterface(id, object);
  }

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
    // Only visual hosting is stood in for.
    return BrowserImpl::called("CreateCoreWebView2Controller", E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND parent,
      ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* done) override {
    if (!done) return BrowserImpl::called("CreateCoreWebView2CompositionController", E_POINTER);
    // Bad arguments fail at once and the handler is not called. Once S_OK has been returned, the
    // handler is called exactly once, with a controller or with an error.
    if (!IsWindow(parent)) {
      return BrowserImpl::called("CreateCoreWebView2CompositionController", E_INVALIDARG);
    }
    done->AddRef();
    // Copied so that the queued step depends on the state and not on this object, which the host
    // may release before then.
    auto state = state_;
    // Numbered when asked for, so the ids follow the order of the calls. A creation that fails in
    // the queue leaves a gap.
    const int id = ++made_;
    Runtime::get().post([done, state, parent, id] {
      // Checked in the queued turn, as the process may have exited after the call was accepted.
      if (state->exited) {
        Runtime::get().log("completion CreateCoreWebView2CompositionController " +
                           hresultText(kInvalidState));
        done->Invoke(kInvalidState, nullptr);
        done->Release();
        return;
      }
      auto browser = std::make_shared<BrowserImpl>(state, parent, id);
      // This local pointer is the only reference made here. The handler must take its own, or the
      // controller goes at the end of this step and its destructor closes the new browser.
      auto controller = ComPtr<ControllerObject>::adopt(new ControllerObject(browser));
      // The runtime knows the browser before the host does, so it is already registered when the
      // handler starts making calls.
      Runtime::get().addBrowser(browser);
      Runtime::get().log("completion CreateCoreWebView2CompositionController ok browser=" +
                         std::to_string(id));
      done->Invoke(S_OK, controller.get());
      done->Release();
    });
    return BrowserImpl::called("CreateCoreWebView2CompositionController", S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
    return BrowserImpl::called("get_BrowserVersionString", giveText(kVersion, version));
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler* h, EventRegistrationToken* t) override {
    return BrowserImpl::called("add_NewBrowserVersionAvailable", versions_.add(h, t));
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken t) override {
    return BrowserImpl::called("remove_NewBrowserVersionAvailable", versions_.remove(t));
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo** info) override {
    if (!info) return BrowserImpl::called("CreateCoreWebView2PointerInfo", E_POINTER);
    *info = new PointerInfoObject;
    return BrowserImpl::called("CreateCoreWebView2PointerInfo", S_OK);
  }

 private:
  std::shared_ptr<EnvironmentState> state_;
  int made_ = 0;
  EventList<ICoreWebView2NewBrowserVersionAvailableEventHandler> versions_;
};

}  // namespace

// The object is returned with the one reference it was created with, which the caller takes over.
// The argument is not used.
ICoreWebView2Environment* makeEnvironment(const std::wstring&) {
  return new EnvironmentObject;
}

const wchar_t* version() {
  return kVersion;
}

}  // namespace qv::standin
