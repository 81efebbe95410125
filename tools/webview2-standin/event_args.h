/*
 * Hands event handlers objects that answer with values set at construction, and gathers the host's
 * replies in fields the raising side can read. New-window and script-dialog arguments share an
 * Outcome with their raiser: it counts open deferrals and, once the handlers have returned and the
 * count is zero, posts a stored step to the Runtime's loop. onSettled has to come before
 * handlersReturned, because that call may already post the step. From the moment of posting, those
 * arguments refuse changes and new deferrals with kInvalidState. NavigationStartingArgs has no
 * Outcome, so its cancel flag takes no deferral and stays writable.
 */
#pragma once

// The arguments of the events the stand-in raises, and the deferrals that hold an event's
// outcome back until the host completes them.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/windows/com_object.h"
#include "platform/windows/com_ptr.h"
#include "sdk_stubs.h"
#include "standin_runtime.h"

namespace qv::standin {

using com::ComObject;
using com::ComPtr;
namespace stubs = browser_plugin::webview2::testing;

// An event's outcome: applied in a later turn once the handlers have returned and every
// deferral they took is complete, and only once.
class Outcome : public std::enable_shared_from_this<Outcome> {
 public:
  // The name serves the log lines only. Create an Outcome through a shared_ptr: takeDeferral calls
  // shared_from_this, which throws when no shared_ptr owns the object.
  explicit Outcome(std::string event) : event_(std::move(event)) {}

  // Stores the step without running it. If none were stored, applyWhenDue would post an empty
  // function, and calling one throws.
  void onSettled(std::function<void()> apply) { apply_ = std::move(apply); }
  HRESULT takeDeferral(ICoreWebView2Deferral** deferral);
  // Needed even when no handler took a deferral: with a count of 0, this call is the one that
  // posts the step.
  void handlersReturned() {
    handlersReturned_ = true;
    applyWhenDue();
  }
  // Complete gives up its outcome on first use, so each deferral lowers the count once at most and
  // it cannot fall below zero that way.
  void deferralCompleted() {
    --deferrals_;
    Runtime::get().log("deferral " + event_ + " completed");
    applyWhenDue();
  }
  // Once applied, what the host sets changes nothing any more.
  bool settled() const { return applied_; }

 private:
  // With two deferrals taken, the count is 2 when the handlers return, 1 after the first Complete
  // and 0 after the second, which posts the step. A Complete made inside a handler can bring the
  // count to 0 early; handlersReturned_ then still holds the step back, so a later handler can
  // take a deferral of its own.
  void applyWhenDue() {
    if (applied_ || !handlersReturned_ || deferrals_ > 0) return;
    // Set before posting, so settled() is true from here on although the step runs in a later
    // turn. The host cannot change its answers in between.
    applied_ = true;
    Runtime::get().post(std::move(apply_));
  }

  std::string event_;
  std::function<void()> apply_;
  int deferrals_ = 0;
  bool handlersReturned_ = false;
  bool applied_ = false;
};

// One hold on an Outcome, which it keeps alive until Complete. Only Complete lowers the count;
// letting go of the object does not.
class Deferral final
    : public ComObject<stubs::StubCoreWebView2Deferral, IID_ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::shared_ptr<Outcome> outcome) : outcome_(std::move(outcome)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    // Complete should only be run once for each deferral taken.
    if (!outcome_) {
      Runtime::get().log("call Deferral.Complete again => " + hresultText(kInvalidState));
      return kInvalidState;
    }
    // Emptying outcome_ first is what makes a second Complete fail. The temporary keeps the
    // Outcome alive until deferralCompleted returns.
    std::exchange(outcome_, nullptr)->deferralCompleted();
    return S_OK;
  }

 private:
  std::shared_ptr<Outcome> outcome_;
};

// Defined below Deferral because creating one needs the complete class; inline lets several
// sources include this header.
inline HRESULT Outcome::takeDeferral(ICoreWebView2Deferral** deferral) {
  if (!deferral) return E_POINTER;
  // Refused before the count is raised, so a failed call leaves nothing to complete. While another
  // deferral is open this still succeeds, even after the handlers have returned.
  if (applied_) return kInvalidState;
  ++deferrals_;
  Runtime::get().log("deferral " + event_ + " taken");
  *deferral = new Deferral(shared_from_this());
  return S_OK;
}

// Shared body of the plain getters: a null out pointer gives E_POINTER, otherwise the value is
// copied out. Interface pointers need an AddRef as well, so get_NewWindow does not use it.
template <class T>
HRESULT give(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

class NavigationStartingArgs final
    : public ComObject<stubs::StubCoreWebView2NavigationStartingEventArgs,
                       IID_ICoreWebView2NavigationStartingEventArgs> {
 public:
  // Inside the parentheses the names mean the parameters, which hide the members of the same name,
  // so the members are filled from the arguments.
  NavigationStartingArgs(std::wstring uri, UINT64 id) : uri(std::move(uri)), id(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return giveText(uri, v); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return give<BOOL>(TRUE, v); }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* v) override { return give<BOOL>(FALSE, v); }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* v) override { return give(cancel, v); }
  // With several handlers the last value set stands. The log shows the raw number, so TRUE appears
  // as 1.
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
    Runtime::get().log("call NavigationStartingArgs.put_Cancel " + std::to_string(v) + " => ok");
    cancel = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override { return give(id, v); }

  std::wstring uri;
  UINT64 id;
  BOOL cancel = FALSE;
};

// Success and status are stored as given and not checked against each other, so the raiser must
// pass a matching pair. The id should be that of the navigation's starting event, since hosts pair
// the two by it.
class NavigationCompletedArgs final
    : public ComObject<stubs::StubCoreWebView2NavigationCompletedEventArgs,
                       IID_ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id)
      : success_(success), status_(status), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* v) override { return give(success_, v); }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* v) override {
    return give(status_, v);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override { return give(id_, v); }

 private:
  BOOL success_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
  UINT64 id_;
};

// Holds no state: each source change is reported as a new document.
class SourceChangedArgs final : public ComObject<stubs::StubCoreWebView2SourceChangedEventArgs,
                                                 IID_ICoreWebView2SourceChangedEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* v) override { return give<BOOL>(TRUE, v); }
};

// The message is kept as JSON text, and the string form is cut from it on request.
class WebMessageArgs final : public ComObject<stubs::StubCoreWebView2WebMessageReceivedEventArgs,
                                              IID_ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageArgs(std::wstring source, std::wstring json)
      : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override { return giveText(source_, v); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* v) override { return giveText(json_, v); }
  // Only a message posted as a string has one; its escapes are left as they are.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* v) override {
    if (!v) return E_POINTER;
    *v = nullptr;
    // The size check stops a lone quote from counting as both ends. The text "hi" with its quotes
    // has 4 characters, so substr(1, 2) gives hi; an object such as {"a":1} gives E_INVALIDARG
    // with *v left null.
    if (json_.size() < 2 || json_.front() != L'"' || json_.back() != L'"') return E_INVALIDARG;
    return giveText(json_.substr(1, json_.size() - 2), v);
  }

 private:
  std::wstring source_;
  std::wstring json_;
};

class ProcessFailedArgs final : public ComObject<stubs::StubCoreWebView2ProcessFailedEventArgs,
                                                 IID_ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* v) override {
    return give(kind_, v);
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// The host's answers go into handled and newWindow, which are public for the step that runs once
// the outcome settles. Setters and GetDeferral are logged; the getters are not.
class NewWindowArgs final : public ComObject<stubs::StubCoreWebView2NewWindowRequestedEventArgs,
                                             IID_ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowArgs(std::wstring uri, std::shared_ptr<Outcome> outcome)
      : uri_(std::move(uri)), outcome_(std::move(outcome)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return giveText(uri_, v); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override {
    // Once set it cannot be changed.
    if (outcome_->settled() || newWindow) return logged("put_NewWindow", kInvalidState);
    newWindow = ComPtr<ICoreWebView2>::share(view);
    return logged("put_NewWindow", S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** v) override {
    if (!v) return E_POINTER;
    *v = newWindow.get();
    // The caller receives a reference of its own and must release it. With no window set, the
    // result is null with S_OK.
    if (*v) (*v)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
    // Unlike the new window, this flag may be set again and again until the outcome settles.
    if (outcome_->settled()) return logged("put_Handled", kInvalidState);
    handled = v;
    return logged("put_Handled " + std::to_string(v), S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* v) override { return give(handled, v); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return give<BOOL>(TRUE, v); }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    // The argument is evaluated first, so the log has "deferral ... taken" before the line for
    // this call.
    return logged("GetDeferral", outcome_->takeDeferral(deferral));
  }

  BOOL handled = FALSE;
  ComPtr<ICoreWebView2> newWindow;

 private:
  static HRESULT logged(const std::string& call, HRESULT result) {
    Runtime::get().log("call NewWindowArgs." + call + " => " + hresultText(result));
    return result;
  }
  std::wstring uri_;
  std::shared_ptr<Outcome> outcome_;
};

// No stub for these: the adapter does not read script dialogs.
class ScriptDialogArgs final : public ComObject<ICoreWebView2ScriptDialogOpeningEventArgs,
                                                IID_ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  // The Outcome is shared with the raiser, which has to call handlersReturned on it for the dialog
  // to be answered.
  ScriptDialogArgs(std::wstring uri, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, std::wstring message,
                   std::shared_ptr<Outcome> outcome)
      : uri_(std::move(uri)),
        kind_(kind),
        message_(std::move(message)),
        outcome_(std::move(outcome)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return giveText(uri_, v); }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* v) override {
    return give(kind_, v);
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* v) override { return giveText(message_, v); }
  // There is no opposite call: a dialog nobody accepts keeps accepted at FALSE, and once accepted
  // it stays so.
  HRESULT STDMETHODCALLTYPE Accept() override {
    if (outcome_->settled()) return logged("Accept", kInvalidState);
    accepted = TRUE;
    return logged("Accept", S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* v) override { return giveText(L"", v); }
  HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* v) override { return giveText(resultText, v); }
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR v) override {
    if (outcome_->settled()) return logged("put_ResultText", kInvalidState);
    // A null text is stored as empty, because building a wstring from a null pointer is undefined.
    resultText = v ? v : L"";
    return logged("put_ResultText " + utf8(v), S_OK);
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    return logged("GetDeferral", outcome_->takeDeferral(deferral));
  }

  BOOL accepted = FALSE;
  std::wstring resultText;

 private:
  static HRESULT logged(const std::string& call, HRESULT result) {
    Runtime::get().log("call ScriptDialogArgs." + call + " => " + hresultText(result));
    return result;
  }
  std::wstring uri_;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind_;
  std::wstring message_;
  std::shared_ptr<Outcome> outcome_;
};

}  // namespace qv::standin
