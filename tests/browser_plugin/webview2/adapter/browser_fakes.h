/*
 * Stands in for the WebView2 runtime and DirectComposition so that the adapter can run without
 * either. FakeEnvironments hands out a FakeEnvironment, which keeps the completion handler of each
 * browser creation for the test to call, with a FakeBrowser for instance. That browser brings its
 * view and controller, and these keep the adapter's event handlers so that a test can raise
 * events. The fakes share one CallLog through shared pointers, so the order of calls across
 * different objects can be read from it.
 */
#pragma once

// A runtime that makes browsers of fakes, and a window's composition tree of fakes. Every call
// the adapter makes is written down as a line in one shared log, and any of them can be made
// to fail by its name.

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/composition_host.h"
#include "browser_plugin/webview2/adapter/environment.h"
#include "platform/windows/wide_text.h"
#include "sdk_stubs.h"

namespace qv::browser_plugin::webview2::testing {

// Failures stay set until the test removes them, so a call that is to fail once must be cleared
// before the retry.
class CallLog {
 public:
  // Writes the call down; answers the failure set for its name (the line's first word).
  HRESULT call(const std::string& line) {
    // Written before the failure is looked up, so a failed call leaves its line too.
    lines.push_back(line);
    // A line without a space is taken whole, since find then gives npos: "Close" is looked up as
    // "Close" and "put_IsVisible 1" as "put_IsVisible".
    auto failure = failures.find(line.substr(0, line.find(' ')));
    return failure == failures.end() ? S_OK : failure->second;
  }
  // The lines that start with the name.
  std::vector<std::string> named(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& line : lines) {
      // Compares the whole first word, so asking for "DragOver" does not also find a longer name
      // that starts the same way.
      if (line.substr(0, line.find(' ')) == name) found.push_back(line);
    }
    return found;
  }

  std::vector<std::string> lines;
  // Keyed by the first word of a line, which for subscriptions is "add_" and the event's name.
  std::map<std::string, HRESULT> failures;
};

// A null text becomes empty, so a call that passes null can still be logged.
inline std::string utf8(LPCWSTR text) {
  return platform::windows_platform::utf8FromWide(text ? text : L"");
}

// Joins the parts with single spaces: line("put_Bounds", 0, 0, 8, 6) gives "put_Bounds 0 0 8 6".
// It needs at least one part, as the last space is taken off again. A BOOL is an int and is
// written as 1 or 0.
template <class... Parts>
std::string line(const Parts&... parts) {
  std::ostringstream text;
  ((text << parts << ' '), ...);
  std::string written = text.str();
  written.pop_back();
  return written;
}

// Answers for the interface ids it was told, each with itself.
template <class Stub, const IID& kId>
class MultiInterface : public ComObject<Stub, kId> {
 public:
  // The newest interface derives from the older ones, so one pointer serves all the listed ids. An
  // id that is not listed goes on to ComObject, which was given kId.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    for (const IID* also : also_) {
      if (object && IsEqualIID(id, *also)) {
        *object = static_cast<Stub*>(this);
        // COM hands out an interface with a reference that the caller releases.
        this->AddRef();
        return S_OK;
      }
    }
    return ComObject<Stub, kId>::QueryInterface(id, object);
  }

 protected:
  explicit MultiInterface(std::vector<const IID*> also) : also_(std::move(also)) {}

 private:
  // Points at the ids and does not copy them, so they have to outlive the object; the interface id
  // constants do.
  std::vector<const IID*> also_;
};

// Keeps the handlers the adapter subscribes, by event name.
struct Subscriptions {
  // Keeps the handler whatever the log answers, so it is there even when the subscription is made
  // to fail. A second handler for the same event replaces the first.
  HRESULT add(CallLog& log, const std::string& event, IUnknown* handler,
              EventRegistrationToken* token) {
    handlers[event] = ComPtr<IUnknown>::share(handler);
    // The count after the insertion: 1 for the first event subscribed, 2 for the next.
    token->value = static_cast<INT64>(handlers.size());
    return log.call("add_" + event);
  }
  // Handlers are held as IUnknown, so the caller names the type and the id it wants back. For an
  // event that was not subscribed, at() throws and the test fails there.
  template <class Handler>
  ComPtr<Handler> get(const std::string& event, REFIID id) const {
    return query<Handler>(handlers.at(event), id, event.c_str());
  }
  // The key is the event's name without "add_", such as "NavigationCompleted".
  std::map<std::string, ComPtr<IUnknown>> handlers;
};

// The newest settings interface, and through it the older ones.
class FakeSettings final
    : public MultiInterface<StubCoreWebView2Settings6, IID_ICoreWebView2Settings6> {
 public:
  // Lists the ids of the older settings interfaces; the newest one is already the template
  // argument.
  explicit FakeSettings(std::shared_ptr<CallLog> log)
      : MultiInterface({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                        &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                        &IID_ICoreWebView2Settings5}),
        log_(std::move(log)) {}
  // The setters keep no value. The log line is the only trace, for example
  // "put_AreDefaultContextMenusEnabled 0" when menus are turned off.
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override {
    return log_->call(line("put_AreDefaultContextMenusEnabled", enabled));
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override {
    return log_->call(line("put_AreDevToolsEnabled", enabled));
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) override {
    return log_->call(line("put_IsStatusBarEnabled", enabled));
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override {
    return log_->call(line("put_IsZoomControlEnabled", enabled));
  }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) override {
    return log_->call(line("put_AreHostObjectsAllowed", allowed));
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) override {
    return log_->call(line("put_AreDefaultScriptDialogsEnabled", enabled));
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) override {
    return log_->call(line("put_AreBrowserAcceleratorKeysEnabled", enabled));
  }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL enabled) override {
    return log_->call(line("put_IsSwipeNavigationEnabled", enabled));
  }

 private:
  std::shared_ptr<CallLog> log_;
};

// Navigating does nothing but leave a line. A test plays the page by fetching a handler from the
// subscriptions and calling it.
class FakeBrowserView final : public MultiInterface<StubCoreWebView2_4, IID_ICoreWebView2_4> {
 public:
  explicit FakeBrowserView(std::shared_ptr<CallLog> log)
      : MultiInterface({&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3}),
        log_(std::move(log)) {}

  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR url) override {
    return log_->call(line("Navigate", utf8(url)));
  }
  HRESULT STDMETHODCALLTYPE GoBack() override { return log_->call("GoBack"); }
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    HRESULT result = log_->call("get_Settings");
    // Each successful call makes new settings that write to the same log. On failure the caller's
    // pointer is left as it was.
    if (SUCCEEDED(result)) *settings = new FakeSettings(log_);
    return result;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR source,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    // The completion handler is kept and not called, so a test decides when the script counts as
    // added, and with what result.
    scriptsAdded.push_back(
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(done));
    return log_->call(line("AddScriptToExecuteOnDocumentCreated", utf8(source)));
  }

// The event's name is used twice: pasted into the method's name and, as text, as the key of its
// handler. NavigationStarting is thus logged as "add_NavigationStarting" and fetched as
// "NavigationStarting".
#define QV_FAKE_EVENT(Event, Handler)                                                    \
  HRESULT STDMETHODCALLTYPE add_##Event(Handler* handler, EventRegistrationToken* token) \
      override {                                                                         \
    return events.add(*log_, #Event, handler, token);                                    \
  }
  QV_FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  QV_FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  QV_FAKE_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  QV_FAKE_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  QV_FAKE_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  QV_FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  QV_FAKE_EVENT(ContainsFullScreenElementChanged,
                ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  QV_FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  QV_FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  QV_FAKE_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  QV_FAKE_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  QV_FAKE_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler)
#undef QV_FAKE_EVENT

  Subscriptions events;
  // In the order the scripts were added, so the index tells which script a handler belongs to.
  std::vector<ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>>
      scriptsAdded;

 private:
  std::shared_ptr<CallLog> log_;
};

// Holds the same view object as the browser that made it, so handlers the adapter adds through the
// controller's view show up in the browser's view.
class FakeFullController final
    : public MultiInterface<StubCoreWebView2Controller3, IID_ICoreWebView2Controller3> {
 public:
  FakeFullController(std::shared_ptr<CallLog> log, ComPtr<FakeBrowserView> view)
      : MultiInterface({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2}),
        log_(std::move(log)),
        view_(std::move(view)) {}

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    // The caller gets a reference of its own, beside the one this controller holds.
    view_->AddRef();
    *view = view_.get();
    return log_->call("get_CoreWebView2");
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    // The four edges, not a width and height: a view at 10, 20 that is 100 by 50 is logged as
    // "put_Bounds 10 20 110 70".
    return log_->call(line("put_Bounds", r.left, r.top, r.right, r.bottom));
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    return log_->call(line("put_IsVisible", visible));
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    // The reason is written as the enum's number.
    return log_->call(line("MoveFocus", reason));
  }
  HRESULT STDMETHODCALLTYPE Close() override { return log_->call("Close"); }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return log_->call("NotifyParentWindowPositionChanged");
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override {
    // The colour's parts are bytes, which a stream would write as characters; as int they come out
    // as numbers. Alpha comes first.
    return log_->call(line("put_DefaultBackgroundColor", int{c.A}, int{c.R}, int{c.G}, int{c.B}));
  }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) override {
    // Written in the stream's default format, so 1.5 gives "1.5" and 1.0 gives just "1".
    return log_->call(line("put_RasterizationScale", scale));
  }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL detect) override {
    return log_->call(line("put_ShouldDetectMonitorScaleChanges", detect));
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                         EventRegistrationToken* token) override {
    return events.add(*log_, "GotFocus", handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                          EventRegistrationToken* token) override {
    return events.add(*log_, "LostFocus", handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                            EventRegistrationToken* token) override {
    return events.add(*log_, "AcceleratorKeyPressed", handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return events.add(*log_, "MoveFocusRequested", handler, token);
  }

  // Apart from the view's subscriptions: focus and key handlers are fetched here, page events from
  // the view.
  Subscriptions events;

 private:
  std::shared_ptr<CallLog> log_;
  ComPtr<FakeBrowserView> view_;
};

// A page's UI Automation provider as the runtime hands it out: the adapter only passes it on,
// so it answers for itself and nothing more.
class FakePageProvider final
    : public ComObject<IRawElementProviderSimple, IID_IRawElementProviderSimple> {
 public:
  // The name is what a test can recognise the provider by once the adapter has passed it on.
  explicit FakePageProvider(std::wstring name) : name_(std::move(name)) {}
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
    *options = ProviderOptions_ServerSideProvider;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override {
    *pattern = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override {
    // Leaves the value VT_EMPTY, so any property other than the name reads as not supplied.
    VariantInit(value);
    if (property == UIA_NamePropertyId) {
      value->vt = VT_BSTR;
      // A fresh copy that belongs to the caller, who frees it by clearing the variant.
      value->bstrVal = SysAllocString(name_.c_str());
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override {
    *host = nullptr;
    return S_OK;
  }

 private:
  std::wstring name_;
};

// The composition controller; the controller and the view come with it.
class FakeBrowser final : public ComObject<StubCoreWebView2CompositionController3,
                                           IID_ICoreWebView2CompositionController> {
 public:
  // The order matters: members are set up as they are declared, so the view and the controller
  // copy the log before the last line moves it away. Declaring log_ above them would hand them an
  // empty pointer.
  explicit FakeBrowser(std::shared_ptr<CallLog> log)
      : view(makeCom<FakeBrowserView>(log)),
        controller(makeCom<FakeFullController>(log, view)),
        log_(std::move(log)) {}

  // Controller ids are answered by the separate controller object, which takes the reference on
  // itself. The newer composition ids are answered here, and the rest goes to ComObject.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object && (IsEqualIID(id, IID_ICoreWebView2Controller) ||
                   IsEqualIID(id, IID_ICoreWebView2Controller2) ||
                   IsEqualIID(id, IID_ICoreWebView2Controller3))) {
      return controller->QueryInterface(id, object);
    }
    if (object && (IsEqualIID(id, IID_ICoreWebView2CompositionController2) ||
                   IsEqualIID(id, IID_ICoreWebView2CompositionController3))) {
      *object = static_cast<ICoreWebView2CompositionController3*>(this);
      AddRef();
      return S_OK;
    }
    return ComObject::QueryInterface(id, object);
  }
  // As the runtime: with external drops off every drag call fails; the page takes `takes`
  // of the effects the source allows.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINT at,
                                      DWORD* effect) override {
    // The line is built before drag() narrows the effect, so it shows what the source allowed.
    // With copy and move allowed (3) and a page that takes copy (1), the log says 3 and the caller
    // gets back 1. The data's address differs from run to run, so only its presence is written.
    return drag(line("DragEnter", data ? "data" : "no-data", keys, at.x, at.y, *effect), effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINT at, DWORD* effect) override {
    return drag(line("DragOver", keys, at.x, at.y, *effect), effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    // There is no effect to narrow, so this does not go through drag(), but the same switch
    // applies.
    return allowExternalDrop ? log_->call("DragLeave") : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINT at, DWORD* effect) override {
    return drag(line("Drop", data ? "data" : "no-data", keys, at.x, at.y, *effect), effect);
  }
  // Reports whatever id the test has set; changing it raises no event, so the test calls the
  // CursorChanged handler itself.
  HRESULT STDMETHODCALLTYPE get_SystemCursorId(UINT32* id) override {
    *id = systemCursorId;
    return log_->call("get_SystemCursorId");
  }
  HRESULT STDMETHODCALLTYPE get_Cursor(HCURSOR* drawn) override {
    *drawn = cursor;
    return log_->call("get_Cursor");
  }
  HRESULT STDMETHODCALLTYPE put_RootVisualTarget(IUnknown* target) override {
    // Kept without a reference, so it serves for comparing and does not keep the target alive.
    rootVisualTarget = target;
    return log_->call("put_RootVisualTarget");
  }
  HRESULT STDMETHODCALLTYPE SendMouseInput(COREWEBVIEW2_MOUSE_EVENT_KIND kind,
                                           COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS keys, UINT32 data,
                                           POINT at) override {
    // The fields are kind, keys, data, then x and y, with the enums as numbers.
    return log_->call(line("SendMouseInput", kind, keys, data, at.x, at.y));
  }
  HRESULT STDMETHODCALLTYPE SendPointerInput(COREWEBVIEW2_POINTER_EVENT_KIND kind,
                                             ICoreWebView2PointerInfo*) override {
    // The pointer's details are not repeated here; its setters have already written them as
    // "pointer" lines.
    return log_->call(line("SendPointerInput", kind));
  }
  HRESULT STDMETHODCALLTYPE add_CursorChanged(ICoreWebView2CursorChangedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    return events.add(*log_, "CursorChanged", handler, token);
  }
  // The result is null both when the call is made to fail and when the test has set no provider;
  // only the returned code tells the two apart.
  HRESULT STDMETHODCALLTYPE get_AutomationProvider(IUnknown** provider) override {
    *provider = nullptr;
    const HRESULT result = log_->call("get_AutomationProvider");
    if (SUCCEEDED(result) && automationProvider) {
      *provider = automationProvider.get();
      (*provider)->AddRef();
    }
    return result;
  }

  ComPtr<FakeBrowserView> view;
  ComPtr<FakeFullController> controller;
  Subscriptions events;
  IUnknown* rootVisualTarget = nullptr;
  // Stands for the controller's setting for external drops; a test switches it directly.
  bool allowExternalDrop = true;
  DWORD takes = DROPEFFECT_COPY;
  UINT32 systemCursorId = 32512;  // the arrow
  HCURSOR cursor = nullptr;
  ComPtr<IUnknown> automationProvider;

 private:
  HRESULT drag(const std::string& call, DWORD* effect) {
    // Returns before the log is reached, so a refused drag leaves no line and an empty log proves
    // nothing about whether the adapter called.
    if (!allowExternalDrop) return E_FAIL;
    *effect &= takes;
    return log_->call(call);
  }

  std::shared_ptr<CallLog> log_;
};

// The setters leave lines such as "pointer PixelLocation 12 30", so a test can read how an input
// was translated field by field.
class FakePointerInfo final
    : public ComObject<StubCoreWebView2PointerInfo, IID_ICoreWebView2PointerInfo> {
 public:
  explicit FakePointerInfo(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  HRESULT STDMETHODCALLTYPE put_PointerKind(DWORD v) override { return put("PointerKind", v); }
  HRESULT STDMETHODCALLTYPE put_PointerId(UINT32 v) override { return put("PointerId", v); }
  HRESULT STDMETHODCALLTYPE put_PointerFlags(UINT32 v) override { return put("PointerFlags", v); }
  HRESULT STDMETHODCALLTYPE put_PointerDeviceRect(RECT v) override {
    return put("PointerDeviceRect", rect(v));
  }
  HRESULT STDMETHODCALLTYPE put_DisplayRect(RECT v) override { return put("DisplayRect", rect(v)); }
  HRESULT STDMETHODCALLTYPE put_PixelLocation(POINT v) override {
    return put("PixelLocation", line(v.x, v.y));
  }
  HRESULT STDMETHODCALLTYPE put_PixelLocationRaw(POINT v) override {
    return put("PixelLocationRaw", line(v.x, v.y));
  }
  HRESULT STDMETHODCALLTYPE put_TouchFlags(UINT32 v) override { return put("TouchFlags", v); }
  HRESULT STDMETHODCALLTYPE put_TouchMask(UINT32 v) override { return put("TouchMask", v); }
  HRESULT STDMETHODCALLTYPE put_TouchContact(RECT v) override {
    return put("TouchContact", rect(v));
  }
  HRESULT STDMETHODCALLTYPE put_TouchContactRaw(RECT v) override {
    return put("TouchContactRaw", rect(v));
  }
  HRESULT STDMETHODCALLTYPE put_TouchPressure(UINT32 v) override { return put("TouchPressure", v); }

 private:
  // The first word is "pointer" for each setter, so a failure set under "pointer" fails them all,
  // and one set under a field's name has no effect.
  template <class T>
  HRESULT put(const char* name, const T& value) {
    return log_->call(line("pointer", name, value));
  }
  // Left, top, right, bottom, joined into one text that put() then writes as its value.
  static std::string rect(RECT r) { return line(r.left, r.top, r.right, r.bottom); }
  std::shared_ptr<CallLog> log_;
};

class FakeEnvironment final
    : public MultiInterface<StubCoreWebView2Environment4, IID_ICoreWebView2Environment4> {
 public:
  explicit FakeEnvironment(std::shared_ptr<CallLog> log)
      : MultiInterface({&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2,
                        &IID_ICoreWebView2Environment3}),
        log_(std::move(log)) {}

  // The real runtime answers later, and so does this one: the handler waits in creations until a
  // test calls it, which lets a test act in between. It is kept even when the call itself is made
  // to fail. The window is ignored, so null will do.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* done) override {
    creations.push_back(
        ComPtr<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler>::share(done));
    return log_->call("CreateCoreWebView2CompositionController");
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo** info) override {
    HRESULT result = log_->call("CreateCoreWebView2PointerInfo");
    // Made only on success; the new object writes its setters' lines to the same log.
    if (SUCCEEDED(result)) *info = new FakePointerInfo(log_);
    return result;
  }
  // The provider of the page whose window it is; none for another window.
  HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND window,
                                                           IUnknown** provider) override {
    *provider = nullptr;
    // Logged before the window is looked up, so the call leaves a line for an unknown window too.
    // That case answers S_OK with a null provider.
    const HRESULT result = log_->call("GetAutomationProviderForWindow");
    const auto found = windowProviders.find(window);
    if (SUCCEEDED(result) && found != windowProviders.end()) {
      *provider = found->second.get();
      (*provider)->AddRef();
    }
    return result;
  }

  // Filled by the test; the map's references keep the providers alive between calls.
  std::map<HWND, ComPtr<IUnknown>> windowProviders;

  std::vector<ComPtr<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler>>
      creations;

 private:
  std::shared_ptr<CallLog> log_;
};

// Environments a test hands out: each get() the current one, or the failure set.
class FakeEnvironments final : public EnvironmentSource {
 public:
  // The log is copied, not moved, because the environment made next needs it as well.
  explicit FakeEnvironments(std::shared_ptr<CallLog> log)
      : log_(log), current(makeCom<FakeEnvironment>(log)) {}

  Created get() override {
    // Stays in force until the test sets it back to a success code. A get() leaves no line in the
    // log either way.
    if (FAILED(failure)) {
      return Created::failure(HResultError(static_cast<std::int32_t>(failure), "Starting"));
    }
    return Created::value(ComPtr<ICoreWebView2Environment>::share(current.get()));
  }
  void discard() override {
    // Logged so that a test can see that the adapter gave up the old environment. The next get()
    // then hands out a new one with no creations waiting, so a test that still needs the old one
    // must hold its own reference.
    log_->call("discard");
    current = makeCom<FakeEnvironment>(log_);
  }

  std::shared_ptr<CallLog> log_;
  ComPtr<FakeEnvironment> current;
  HRESULT failure = S_OK;
};

// Declared extern so that each source including this header means the same object; ComObject takes
// the id by reference as a template argument.
extern const IID kVisualId;
extern const IID kDeviceId;

// Visuals carry a name because the log needs something steadier than an address to tell them
// apart.
class FakeVisual final : public ComObject<StubDCompositionVisual, kVisualId> {
 public:
  FakeVisual(std::shared_ptr<CallLog> log, std::string name)
      : log_(std::move(log)), name_(std::move(name)) {}

  using StubDCompositionVisual::SetOffsetX;
  using StubDCompositionVisual::SetOffsetY;
  // DirectComposition also has an overload that takes an animation. Overriding one overload hides
  // the other, which the using lines above bring back.
  HRESULT STDMETHODCALLTYPE SetOffsetX(float x) override {
    return log_->call(line("SetOffsetX", name_, x));
  }
  HRESULT STDMETHODCALLTYPE SetOffsetY(float y) override {
    return log_->call(line("SetOffsetY", name_, y));
  }
  HRESULT STDMETHODCALLTYPE AddVisual(IDCompositionVisual* child, BOOL,
                                      IDCompositionVisual*) override {
    // The cast holds only because the children come from these fakes; any other visual here would
    // be undefined behaviour. Parent first, then child: "AddVisual layer view1". The position
    // among siblings is not written.
    return log_->call(line("AddVisual", name_, static_cast<FakeVisual*>(child)->name_));
  }
  HRESULT STDMETHODCALLTYPE RemoveVisual(IDCompositionVisual* child) override {
    return log_->call(line("RemoveVisual", name_, static_cast<FakeVisual*>(child)->name_));
  }

 private:
  std::shared_ptr<CallLog> log_;
  std::string name_;
};

class FakeDevice final : public ComObject<StubDCompositionDevice, kDeviceId> {
 public:
  explicit FakeDevice(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual** visual) override {
    HRESULT result = log_->call("CreateVisual");
    // The number goes up only on success, so visuals are named view1, view2 and so on without
    // gaps, even after a creation that was made to fail.
    if (SUCCEEDED(result)) *visual = new FakeVisual(log_, "view" + std::to_string(++made_));
    return result;
  }
  // Changes to a composition tree take effect at a commit, so its place in the log after the other
  // lines is what a test can check.
  HRESULT STDMETHODCALLTYPE Commit() override { return log_->call("Commit"); }

 private:
  std::shared_ptr<CallLog> log_;
  int made_ = 0;
};

class FakeCompositionHost final : public CompositionHost {
 public:
  // The device and the layer write to the same log. The parent is named "layer", which cannot
  // clash with the device's "view" and number.
  explicit FakeCompositionHost(std::shared_ptr<CallLog> log)
      : device_(makeCom<FakeDevice>(log)), layer_(makeCom<FakeVisual>(log, "layer")) {}
  // No real window is needed, as the fake environment does not look at the one it is given.
  HWND window() const override { return nullptr; }
  IDCompositionDevice& device() override { return *device_.get(); }
  IDCompositionVisual& viewLayer() override { return *layer_.get(); }

 private:
  ComPtr<FakeDevice> device_;
  ComPtr<FakeVisual> layer_;
};

}  // namespace qv::browser_plugin::webview2::testing
