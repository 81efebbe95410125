/*
 * Gives tests base classes for faking the WebView2 runtime: the environment, the controllers, the
 * page object and its settings, pointer data, downloads and the arguments handed to event
 * handlers. The classes hold no state and call nothing, so a call on one stub has no effect on
 * another and needs no order. What a fake does therefore comes from its own overrides alone.
 * QueryInterface, AddRef and Release are left pure virtual, so a stub can't be instantiated until
 * a derived class supplies them.
 */
#pragma once

// Every method of these runtime interfaces answers E_NOTIMPL; a test's fake overrides what the
// code under test reads and adds the IUnknown side (ComObject).

#include "browser_plugin/webview2/adapter/webview2_sdk.h"
#include "hooks/windows/dcomp_stubs.h"

namespace qv::browser_plugin::webview2::testing {

// Page object limited to the first ICoreWebView2 interface. It suits a test where the page has
// none of the later interfaces, provided the fake's QueryInterface refuses them as well. The
// override keyword ties each signature to the SDK header, so a wrong parameter type or calling
// convention stops the build instead of adding an unrelated virtual method.
class StubCoreWebView2 : public ICoreWebView2 {
 public:
  // E_NOTIMPL is 0x80004001; its top bit is set, so FAILED() is true and SUCCEEDED() is false. The
  // out pointer is not written, so a caller's variable keeps whatever it held before the call. An
  // override that hands out an interface must AddRef it first, because by COM rules the caller
  // releases it.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings**) override { return E_NOTIMPL; }
  // WebView2 string getters pass ownership to the caller, who frees the string with CoTaskMemFree.
  // An override must therefore allocate a fresh copy with CoTaskMemAlloc on each call; returning a
  // literal or a member's buffer would make the caller free memory of the wrong kind.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
  // Fails at once and raises no navigation events. A fake that accepts the call and wants the
  // starting and completed steps to follow has to invoke the stored handlers itself.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  // Neither keeps the handler nor writes the token. An override that stores the handler must
  // AddRef it and Release it later, or the handler may be gone when the test raises the event. It
  // should also write a distinct token, so that the matching remove call can tell registrations
  // apart.
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  // The token arrives by value and is ignored. Code that checks the result of unregistering sees a
  // failure here even if a fake has overridden the add method, so the two are best overridden as a
  // pair.
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                               EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // The arguments of this event carry only the new-document flag, not the address. A fake that
  // raises it should override get_Source too, or a handler asking the page for its address gets a
  // failure.
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler*,
                                              EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // This event brings no history data of its own. A handler learns the new state from
  // get_CanGoBack and get_CanGoForward, so a fake raising the event needs those overridden as
  // well.
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*,
                                               EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // In the real runtime the completed event carries the same navigation id as the starting event.
  // A fake raising both should hand out matching ids if the code under test pairs them.
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // Frame navigations use the same handler interfaces as top-level ones, so the compiler can't
  // catch a mix-up between the two registrations. A fake that records both must keep them in
  // separate places.
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
      ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // The handler's work goes through the arguments object, so a fake raising this event also needs
  // one built on StubCoreWebView2ScriptDialogOpeningEventArgs.
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // A test simulates a browser crash by overriding this to keep the handler, then invoking it with
  // arguments that report the wanted kind of failure.
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*,
                                              EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // The completion handler is not invoked. Code that waits for the script id must treat the failed
  // return value as the end of the request, or it would wait for a callback that doesn't come.
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
    return E_NOTIMPL;
  }
  // Removal goes by the string id delivered to the completion handler above, not by an
  // EventRegistrationToken as with the events.
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override {
    return E_NOTIMPL;
  }
  // The failure is reported through the return value alone and the handler is left alone. An
  // override that accepts the script has to invoke the handler with an HRESULT and a result, which
  // WebView2 passes as JSON text: a script yielding the string a gives the three characters "a",
  // quotes included.
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR,
                                          ICoreWebView2ExecuteScriptCompletedHandler*) override {
    return E_NOTIMPL;
  }
  // Nothing is written to the stream and the handler is not called, so the stream's content and
  // position stay as the caller left them.
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                           ICoreWebView2CapturePreviewCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
  // An override that records messages must copy the text. The pointer belongs to the caller and is
  // only good for the length of the call.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override { return E_NOTIMPL; }
  // Separate from the JSON variant because the page receives a plain string here. A fake that
  // records both should note which one was used, since the same characters mean different values
  // to the page's script.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
  // The handler receives arguments whose getters fail unless overridden, so a fake that delivers a
  // message needs both the stored handler and a fake of
  // StubCoreWebView2WebMessageReceivedEventArgs.
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // The two strings are the protocol method's name and then its parameters as JSON. They share a
  // type, so swapping them in an override still compiles. As with the other asynchronous calls,
  // the handler stays uncalled.
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override {
    return E_NOTIMPL;
  }
  // A caller must not read its variable after this fails: the id is not set to 0, it is simply not
  // written.
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
  // A failed answer is not the same as FALSE, because the BOOL is left untouched. Code under test
  // that starts its variable at FALSE then behaves as if there were no history.
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  // Events of the DevTools protocol are subscribed in two steps: this call gives a receiver for
  // one event name, and the handler is added to that receiver. With the failure here, the second
  // step has no object to work on.
  HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  // A fake that raises this needs arguments built on StubCoreWebView2NewWindowRequestedEventArgs,
  // where the handler reads the address and sets its decision.
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // DocumentTitleChanged does not carry the title, so its handler comes back here for it.
  // Overriding the event without this getter leaves that handler with a failed read. The returned
  // string is the caller's to free, as in get_Source.
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override { return E_NOTIMPL; }
  // The VARIANT is neither read nor cleared, so the caller still owns what it holds and has to
  // clear it.
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  // The event only says that the state changed. The new state is read through
  // get_ContainsFullScreenElement, which a fake should set before it invokes the handler.
  HRESULT STDMETHODCALLTYPE
  add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler*,
                                       EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
  // In the real runtime this event needs a matching filter as well as a handler, so code under
  // test normally makes both calls. A fake that wants to prove this has to record the filter and
  // the handler.
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // The const on these by-value parameters is not part of the function's type, so an override in a
  // fake matches with or without it.
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return E_NOTIMPL;
  }
  // A filter is named by its pattern and context together, not by a token. A fake that tracks
  // filters must compare both values to find the one to remove.
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
};

// Page object that reaches up to ICoreWebView2_4. It doesn't build on StubCoreWebView2: COM
// interfaces inherit without virtual bases, so deriving from both would create two separate
// ICoreWebView2 parts, and overrides in one would leave the methods of the other pure. That is why
// the methods of the first interface are written out again here.
class StubCoreWebView2_4 : public ICoreWebView2_4 {
 public:
  // From here down to remove_WindowCloseRequested the methods match those of StubCoreWebView2. The
  // two classes share no code, so a change to the default answer of one has to be made in the
  // other too.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                               EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler*,
                                              EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*,
                                               EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
      ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*,
                                                    EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*,
                                              EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR,
                                          ICoreWebView2ExecuteScriptCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                           ICoreWebView2CapturePreviewCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler*,
                                       EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // The methods from here on belong to the later page interfaces, which extend one another up to
  // ICoreWebView2_4. A fake's QueryInterface can answer for the interfaces in between with the
  // same object, since this class derives from them through ICoreWebView2_4.
  HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(
      ICoreWebView2WebResourceResponseReceivedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // The request object comes from the environment's CreateWebResourceRequest, so a fake that
  // accepts this call usually needs a fake environment that can build one. The stub takes no
  // reference on the request.
  HRESULT STDMETHODCALLTYPE
  NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) override {
    return E_NOTIMPL;
  }
  // Raised once the document has been parsed, between the content-loading and navigation-completed
  // events in the real runtime. A fake that replays a page load should keep that order.
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler*,
                                                 EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager**) override {
    return E_NOTIMPL;
  }
  // Gives a way back from a page to the environment that made it. A fake that answers should
  // return the same environment object the test handed out, with a reference added for the caller.
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment**) override {
    return E_NOTIMPL;
  }
  // The real call reports its outcome to the handler after returning. Here the return value
  // already says no and the handler gets nothing, so the page counts as not suspended for code
  // that checks the result.
  HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler*) override {
    return E_NOTIMPL;
  }
  // Fails whether or not TrySuspend was called before, as no suspended state is kept. A fake
  // modelling suspension needs one flag shared by TrySuspend, Resume and get_IsSuspended.
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL*) override { return E_NOTIMPL; }
  // The first string is the host name and the second the folder path. Their types are the same, so
  // the order has to be watched when an override names them.
  HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(
      LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) override {
    return E_NOTIMPL;
  }
  // Takes the host name alone, which makes that name the key for a fake that keeps a table of
  // mappings.
  HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler*,
                                             EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // Downloads arrive through this event, which the first page interface lacks. A fake that raises
  // it needs StubCoreWebView2DownloadStartingEventArgs for the arguments and
  // StubCoreWebView2DownloadOperation for the transfer they point to.
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler*,
                                                 EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
};

// Shared stub for the composition controller interfaces. Interface must declare all the methods
// below, as override is checked when the template is instantiated. With an interface that adds
// more methods, those stay pure until a derived class fills them. The composition controller
// interface doesn't include the ordinary controller's methods, so a fake acting as both also needs
// a controller stub and a QueryInterface that links the two.
template <class Interface>
class StubCompositionControllerOf : public Interface {
 public:
  // The target travels as a plain IUnknown, so the caller has to query it for the visual interface
  // it wants. In an override the returned pointer needs a reference added.
  HRESULT STDMETHODCALLTYPE get_RootVisualTarget(IUnknown**) override { return E_NOTIMPL; }
  // No reference is taken on the visual. An override that keeps it must AddRef the new one and
  // Release the one it replaces; adding first keeps the object alive when both are the same.
  HRESULT STDMETHODCALLTYPE put_RootVisualTarget(IUnknown*) override { return E_NOTIMPL; }
  // The UINT32 holds event-specific data such as the wheel distance. It is unsigned, so a wheel
  // step of -120 arrives as 4294967176 and a fake has to cast it back to a signed type before
  // comparing.
  HRESULT STDMETHODCALLTYPE SendMouseInput(COREWEBVIEW2_MOUSE_EVENT_KIND,
                                           COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS, UINT32,
                                           POINT) override {
    return E_NOTIMPL;
  }
  // The pointer info is an object the caller made through the environment and filled with its put
  // methods. A fake that wants to check the values should read them during the call, as the caller
  // may reuse the object for the next event.
  HRESULT STDMETHODCALLTYPE SendPointerInput(COREWEBVIEW2_POINTER_EVENT_KIND,
                                             ICoreWebView2PointerInfo*) override {
    return E_NOTIMPL;
  }
  // Because the HCURSOR is not written on failure, code under test has to keep its earlier cursor
  // or choose a default.
  HRESULT STDMETHODCALLTYPE get_Cursor(HCURSOR*) override { return E_NOTIMPL; }
  // An alternative to get_Cursor that gives a system cursor's number instead of a handle. The two
  // fail independently of each other once a fake overrides one of them.
  HRESULT STDMETHODCALLTYPE get_SystemCursorId(UINT32*) override { return E_NOTIMPL; }
  // The event doesn't say which cursor is now wanted. Its handler asks get_Cursor or
  // get_SystemCursorId, so a fake should update those values before invoking it.
  HRESULT STDMETHODCALLTYPE add_CursorChanged(ICoreWebView2CursorChangedEventHandler*,
                                              EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_CursorChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
};

using StubCoreWebView2CompositionController =
    StubCompositionControllerOf<ICoreWebView2CompositionController>;

// The composition controller of a runtime that takes drags from other programs.
class StubCoreWebView2CompositionController3
    : public StubCompositionControllerOf<ICoreWebView2CompositionController3> {
 public:
  // Comes from the interface between the first and the third. ICoreWebView2CompositionController3
  // inherits it, so it must be filled here for a fake of this class to be complete.
  HRESULT STDMETHODCALLTYPE get_AutomationProvider(IUnknown**) override { return E_NOTIMPL; }
  // The last parameter is both input and output: it brings the effects the drag source allows and
  // takes back the chosen one. Here it stays as it was, so a caller that ignores the failure would
  // take the allowed effects for the answer.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINT, DWORD*) override {
    return E_NOTIMPL;
  }
  // Carries no data, so a fake that tracks a drag must remember from DragEnter that one is in
  // progress. A drag ends with either this call or Drop, not both.
  HRESULT STDMETHODCALLTYPE DragLeave() override { return E_NOTIMPL; }
  // Unlike DragEnter and Drop it brings no data object. A fake that needs the data while the drag
  // moves has to keep a counted reference from DragEnter.
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINT, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINT, DWORD*) override { return E_NOTIMPL; }
};

// Windowed controller limited to the first controller interface, for tests where the scale and
// background settings of later ones should be absent. A fake's QueryInterface must also refuse the
// later interfaces, otherwise callers would be handed a pointer to methods this class doesn't
// have.
class StubCoreWebView2Controller : public ICoreWebView2Controller {
 public:
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
  // The rectangle is dropped, so a later get_Bounds can't return it. A fake used to check layout
  // has to store it. A RECT holds edges, not a size: left 10 and right 110 make a width of 100.
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*,
                                                  EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // Sets both values in one call. A fake that stores bounds and zoom for the separate setters
  // should update the same fields here, so that the getters agree whichever way the code under
  // test went.
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  // Moves no focus and raises no GotFocus event. Code that waits for that event after this call
  // needs a fake that invokes the stored handler.
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return E_NOTIMPL; }
  // Raised when tabbing leaves the page, so the host can move focus on. The handler reads the
  // direction from StubCoreWebView2MoveFocusRequestedEventArgs and marks the event handled there.
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // GotFocus and LostFocus take the same handler type, and the handler isn't told which event
  // fired. A fake must store the two registrations apart, or a test could raise the wrong one
  // without a compile error.
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler*,
                                         EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler*,
                                          EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  // The handler runs with arguments that describe the key and take back the handled flag. A fake
  // that raises the event can read that flag afterwards to see whether the host claimed the key.
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
  // The window handle is not kept, and the real window's parent is not changed. A fake that
  // records it should let get_ParentWindow return the same handle.
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return E_NOTIMPL; }
  // Releases nothing and changes no state, so calling it again gives the same failure. A fake that
  // counts calls can show whether the code under test closes its controller during teardown.
  HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
  // The link from the controller to its page. With this default the code under test gets no page
  // object at all, so a fake meant to go past start-up overrides it and returns its fake page with
  // a reference added.
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2**) override { return E_NOTIMPL; }
};

// Controller that reaches up to ICoreWebView2Controller3. As with the two page stubs, it repeats
// the first interface's methods instead of deriving from StubCoreWebView2Controller, whose
// separate interface base would not satisfy the one inherited here.
class StubCoreWebView2Controller3 : public ICoreWebView2Controller3 {
 public:
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*,
                                                  EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*,
                                                   EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler*,
                                         EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler*,
                                          EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2**) override { return E_NOTIMPL; }
  // From here on come the methods that the first controller interface lacks. The colour methods
  // belong to the second interface and the scale and bounds-mode methods to the third.
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR*) override {
    return E_NOTIMPL;
  }
  // The colour is a small struct passed by value, with alpha as its own field. A fake that checks
  // transparency should compare alpha as well as the three colour parts.
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double*) override { return E_NOTIMPL; }
  // The scale is a factor, not a DPI value: 144 DPI against the usual 96 gives 1.5. A test that
  // compares the stored number should expect the factor.
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL*) override {
    return E_NOTIMPL;
  }
  // Decides whether the runtime follows the monitor's scale by itself or leaves it to
  // put_RasterizationScale. A fake that records both calls can show that the host turned detection
  // off before relying on its own scale.
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL) override { return E_NOTIMPL; }
  // The new scale isn't in the event. The handler reads it with get_RasterizationScale, so the two
  // should be overridden together.
  HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(
      ICoreWebView2RasterizationScaleChangedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE*) override { return E_NOTIMPL; }
  // Bounds can be raw pixels or scaled by the rasterization scale. This matters when checking
  // put_Bounds: at a scale of 1.5, a width of 300 raw pixels is 200 in scaled units.
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE) override { return E_NOTIMPL; }
};

// Shared stub for the environment interfaces from ICoreWebView2Environment3 upward; an older
// interface would lack some of the methods, and their override would fail to compile. For an
// interface with more methods, the derived class adds the rest, as StubCoreWebView2Environment4
// does.
template <class Interface>
class StubEnvironmentOf : public Interface {
 public:
  // Creation can fail in two ways: through this return value, or later through the error code
  // passed to the handler. The stub takes the first way and leaves the handler uncalled. To test
  // the second, a fake returns S_OK and invokes the handler with a failure and a null controller.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
  // The parameters are the body stream, the status code, the reason phrase, the headers and the
  // result. The phrase and the headers share a type, so an override must keep them in that order.
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                      ICoreWebView2WebResourceResponse**) override {
    return E_NOTIMPL;
  }
  // The string is the caller's to free. Code that decides on features by version sees a failure
  // here, not an empty version.
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // The order is address, method, body and headers, so the body sits between strings here while
  // CreateWebResourceResponse has it first. The result pointer is not written, and callers must
  // not use it after the failure.
  HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR, LPCWSTR, IStream*, LPCWSTR,
                                                     ICoreWebView2WebResourceRequest**) override {
    return E_NOTIMPL;
  }
  // Creation path for a page drawn into the host's own visual tree. It has its own handler type,
  // so a fake that supports both this and the windowed path needs two overrides and two ways of
  // completing.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
  // Unlike the controllers, pointer info is created directly with no handler. A fake returns an
  // object based on StubCoreWebView2PointerInfo, which the caller fills before passing it to
  // SendPointerInput.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo**) override {
    return E_NOTIMPL;
  }
};

using StubCoreWebView2Environment3 = StubEnvironmentOf<ICoreWebView2Environment3>;

// The environment of a runtime that finds a page's automation provider by its window.
class StubCoreWebView2Environment4 : public StubEnvironmentOf<ICoreWebView2Environment4> {
 public:
  // Returns the provider as IUnknown, so the caller queries it for the automation interface it
  // needs. An override can compare the window with the one the test used and fail for others.
  HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND, IUnknown**) override {
    return E_NOTIMPL;
  }
};

// Carries one touch or pen event from the host to SendPointerInput. Setters drop their value and
// getters don't write one, so a put followed by a get fails instead of returning what was set. A
// fake overrides the fields a test checks and stores them. The fields follow the Win32 pointer,
// pen and touch structures.
class StubCoreWebView2PointerInfo : public ICoreWebView2PointerInfo {
 public:
  HRESULT STDMETHODCALLTYPE get_PointerKind(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_PointerKind(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PointerId(UINT32*) override { return E_NOTIMPL; }
  // Fails like the other setters. Code that stops at the first failed setter never reaches
  // SendPointerInput, so a fake has to override all the setters that such code calls.
  HRESULT STDMETHODCALLTYPE put_PointerId(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_FrameId(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_FrameId(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PointerFlags(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_PointerFlags(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PointerDeviceRect(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_PointerDeviceRect(RECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DisplayRect(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_DisplayRect(RECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PixelLocation(POINT*) override { return E_NOTIMPL; }
  // Location in pixels. The raw variants below are separate fields for the position without
  // prediction applied, so a fake must not fold the two into one.
  HRESULT STDMETHODCALLTYPE put_PixelLocation(POINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HimetricLocation(POINT*) override { return E_NOTIMPL; }
  // Himetric units are hundredths of a millimetre, 2540 to an inch. At 96 DPI a distance of 96
  // pixels is therefore 2540 here, which makes a mix-up with the pixel location easy to spot in a
  // test.
  HRESULT STDMETHODCALLTYPE put_HimetricLocation(POINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PixelLocationRaw(POINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_PixelLocationRaw(POINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HimetricLocationRaw(POINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_HimetricLocationRaw(POINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Time(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Time(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HistoryCount(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_HistoryCount(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_InputData(INT32*) override { return E_NOTIMPL; }
  // Signed, unlike most of the counters and flags nearby. A value of -120 stays -120 here and
  // needs no cast.
  HRESULT STDMETHODCALLTYPE put_InputData(INT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_KeyStates(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_KeyStates(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PerformanceCount(UINT64*) override { return E_NOTIMPL; }
  // A 64-bit counter value. A fake that stores it in a 32-bit field would lose the upper half for
  // any count above 4294967295.
  HRESULT STDMETHODCALLTYPE put_PerformanceCount(UINT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ButtonChangeKind(INT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ButtonChangeKind(INT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PenFlags(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_PenFlags(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PenMask(UINT32*) override { return E_NOTIMPL; }
  // The mask says which optional pen fields hold valid values. A test that checks pressure,
  // rotation or tilt should check the matching mask bits as well.
  HRESULT STDMETHODCALLTYPE put_PenMask(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PenPressure(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_PenPressure(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PenRotation(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_PenRotation(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PenTiltX(INT32*) override { return E_NOTIMPL; }
  // Tilt is signed because the pen can lean either way, while pressure and rotation are unsigned.
  // A fake's field for it must be signed too.
  HRESULT STDMETHODCALLTYPE put_PenTiltX(INT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PenTiltY(INT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_PenTiltY(INT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TouchFlags(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_TouchFlags(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TouchMask(UINT32*) override { return E_NOTIMPL; }
  // Does for touch what the pen mask does for pens: it marks which of contact area, orientation
  // and pressure are valid.
  HRESULT STDMETHODCALLTYPE put_TouchMask(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TouchContact(RECT*) override { return E_NOTIMPL; }
  // The contact area is a rectangle around the touch point. As with the locations, the raw variant
  // below is a separate value and needs its own field in a fake.
  HRESULT STDMETHODCALLTYPE put_TouchContact(RECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TouchContactRaw(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_TouchContactRaw(RECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TouchOrientation(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_TouchOrientation(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TouchPressure(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_TouchPressure(UINT32) override { return E_NOTIMPL; }
};

// The newest settings interface, which holds the older ones.
class StubCoreWebView2Settings6 : public ICoreWebView2Settings6 {
 public:
  // Getters and setters share no storage. A setting that the code under test writes can only be
  // read back if the fake overrides both sides and keeps the value.
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override { return E_NOTIMPL; }
  // In the real runtime ScriptDialogOpening is raised only while the default dialogs are switched
  // off. The stubs don't connect the two, so a fake page can raise the event whatever was set
  // here.
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) override { return E_NOTIMPL; }
  // First of the settings added after the original interface. One object can answer QueryInterface
  // for the older settings interfaces too, since this class derives from them; a fake for an older
  // runtime has to refuse the newer ones there.
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
  // An override that records the value must copy the string, which belongs to the caller and may
  // be freed after the call.
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL*) override {
    return E_NOTIMPL;
  }
  // Fails even though the object offers the interface. That lets a test tell apart a runtime
  // without the setting, where QueryInterface fails, from one where the setting exists but the
  // call is refused.
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL) override { return E_NOTIMPL; }
};

// Arguments for a navigation about to begin. A handler that can't read the address or the flags
// takes its failure path, so a fake overrides at least the getters that the code under test uses
// to decide.
class StubCoreWebView2NavigationStartingEventArgs
    : public ICoreWebView2NavigationStartingEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
  // The handler blocks a navigation by setting this to TRUE. A fake has to store the value, as the
  // test's only evidence of the decision is what was passed here.
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) override { return E_NOTIMPL; }
  // The id links this event to the completed one. It is not set to 0 on failure, so code must
  // check the result before storing it.
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64*) override { return E_NOTIMPL; }
};

// Arguments for the end of a navigation. Success and error status are separate getters, and a fake
// should keep them consistent: a success flag of TRUE together with an error status describes a
// case the runtime doesn't produce.
class StubCoreWebView2NavigationCompletedEventArgs
    : public ICoreWebView2NavigationCompletedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64*) override { return E_NOTIMPL; }
};

// Holds a single flag that separates a new document from a move within the same one, such as a
// change of the address fragment.
class StubCoreWebView2SourceChangedEventArgs : public ICoreWebView2SourceChangedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL*) override { return E_NOTIMPL; }
};

// Arguments for a message sent by the page. The source getter tells which page sent it, so code
// that filters by origin sees a failure until a fake overrides it.
class StubCoreWebView2WebMessageReceivedEventArgs
    : public ICoreWebView2WebMessageReceivedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) override { return E_NOTIMPL; }
  // The real method also fails when the page posted something other than a string, so a failure
  // here can be an ordinary case. A fake for a message holding an object can leave this default in
  // place and override only the JSON getter.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR*) override { return E_NOTIMPL; }
};

// Arguments for a failed browser process. The kind separates, for instance, the loss of the whole
// browser process from that of one renderer, so a fake must supply it for the code under test to
// choose a recovery.
class StubCoreWebView2ProcessFailedEventArgs : public ICoreWebView2ProcessFailedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND*) override {
    return E_NOTIMPL;
  }
};

// Arguments for a page asking for a new window. The handler can supply its own page, mark the
// request handled, or take a deferral and decide later, and a fake records whichever the test
// expects.
class StubCoreWebView2NewWindowRequestedEventArgs
    : public ICoreWebView2NewWindowRequestedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
  // No reference is taken on the page. An override that keeps the pointer needs its own, as the
  // caller may release the page right after the call.
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2**) override { return E_NOTIMPL; }
  // Separate from put_NewWindow: marking the event handled without giving a page means no window
  // opens. A fake should store the two apart to tell that case from a supplied page.
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
  // A handler that gets no deferral has to decide before it returns. A fake that allows a later
  // decision returns an object based on StubCoreWebView2Deferral.
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override {
    return E_NOTIMPL;
  }
};

// Arguments for a permission request. The handler reads who asks and for what, then writes the
// answer with put_State.
class StubCoreWebView2PermissionRequestedEventArgs
    : public ICoreWebView2PermissionRequestedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE*) override { return E_NOTIMPL; }
  // The state has a default value besides allow and deny. A fake should start from that default,
  // so a test can tell a handler that refused from one that didn't answer.
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
};

// Arguments for a script dialog such as alert, confirm or prompt. The kind decides which other
// fields matter: the default and result text belong to prompts.
class StubCoreWebView2ScriptDialogOpeningEventArgs
    : public ICoreWebView2ScriptDialogOpeningEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR*) override { return E_NOTIMPL; }
  // Takes no value: calling it means OK was chosen, and leaving it uncalled means the dialog was
  // cancelled. A fake can count the calls to learn the handler's answer.
  HRESULT STDMETHODCALLTYPE Accept() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR*) override { return E_NOTIMPL; }
  // Matters only together with Accept, since a cancelled prompt gives the script no text. The
  // string must be copied if a fake keeps it.
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
};

// Arguments for a key press offered to the host before the page gets it.
class StubCoreWebView2AcceleratorKeyPressedEventArgs
    : public ICoreWebView2AcceleratorKeyPressedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT*) override { return E_NOTIMPL; }
  // The packed value from the Win32 key message: the low 16 bits are the repeat count and bit 30
  // is the previous key state. A value of 0x40000001 means one repeat of a key that was already
  // down.
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT*) override { return E_NOTIMPL; }
  // Gives the same details as the packed value, split into fields. A fake that overrides both
  // should keep them in agreement.
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
};

// Arguments for focus leaving the page. The reason says whether focus moves forward or backward,
// which the handler needs to pick the next control.
class StubCoreWebView2MoveFocusRequestedEventArgs
    : public ICoreWebView2MoveFocusRequestedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
};

// Lets a handler finish after it has returned. A fake overrides Complete to learn when the
// decision is final, and reads the arguments object only then.
class StubCoreWebView2Deferral : public ICoreWebView2Deferral {
 public:
  HRESULT STDMETHODCALLTYPE Complete() override { return E_NOTIMPL; }
};

// Arguments for a download about to start. Cancel and Handled are separate: the first stops the
// transfer, the second hides the runtime's own download display, so a fake should record both.
class StubCoreWebView2DownloadStartingEventArgs : public ICoreWebView2DownloadStartingEventArgs {
 public:
  // Leads from the event to the transfer itself. An override adds a reference, because code that
  // follows progress keeps the operation after the event has ended.
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR*) override { return E_NOTIMPL; }
  // The handler changes the target path here. A fake copies the string and should let the
  // operation's get_ResultFilePath report the same path afterwards.
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
};

// One running transfer. Progress, state and end time each have an event, and the values are read
// back through the getters, so a fake updates the value first and then invokes the handler.
class StubCoreWebView2DownloadOperation : public ICoreWebView2DownloadOperation {
 public:
  HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler*,
                                                     EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(
      ICoreWebView2EstimatedEndTimeChangedEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  // Its handler reads get_State and, for an interrupted transfer, get_InterruptReason. A fake
  // should set both before raising the event.
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler*,
                                             EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR*) override { return E_NOTIMPL; }
  // Sizes are signed 64-bit, so a download of 5 GiB, 5368709120 bytes, fits where a 32-bit field
  // would not hold it.
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON*) override {
    return E_NOTIMPL;
  }
  // Returns a failure and raises no state change. Code that waits for StateChanged after
  // cancelling needs a fake that sets the interrupted state and invokes the handler.
  HRESULT STDMETHODCALLTYPE Cancel() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
  // Fails without looking at get_CanResume. A fake that allows resuming should keep the two in
  // agreement, as code may ask first and then expect the call to work.
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanResume(BOOL*) override { return E_NOTIMPL; }
};

// The DirectComposition stubs serve the stand-in composition tree too.
using hooks::StubDCompositionDevice;
using hooks::StubDCompositionVisual;

}  // namespace qv::browser_plugin::webview2::testing
