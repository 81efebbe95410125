#pragma once

// Our implementations of the SDK's handler interfaces: the completions of its asynchronous
// calls, and one class per event an instance listens to. Every handler holds what it
// reports to weakly, since the runtime may keep it past the instance.

#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/webview2_sdk.h"
#include "browser_plugin/webview2/channels/browser_instance.h"
#include "toolkit/runtime/pending.h"

namespace qv::browser_plugin::webview2 {

// ---- Completions ----

template <class T>
ComPtr<T> completedValue(T* object) {
  return ComPtr<T>::share(object);
}
std::string completedValue(LPCWSTR text);

// Completes a pending result with what an asynchronous runtime call delivers, or with its
// failure. A second delivery is ignored.
template <class Interface, const IID& kInterfaceId, class Delivered>
class CompletionHandler final : public ComObject<Interface, kInterfaceId> {
 public:
  using Result = decltype(completedValue(std::declval<Delivered>()));

  CompletionHandler(runtime::Completer<Result> done, const char* operation)
      : done_(std::move(done)), operation_(operation) {}

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Delivered value) override {
    if (done_.isCompleted()) return S_OK;
    if (SUCCEEDED(result) && !value) result = E_POINTER;
    if (FAILED(result)) {
      done_.completeError(
          std::make_exception_ptr(HResultError(static_cast<std::int32_t>(result), operation_)));
    } else {
      done_.complete(completedValue(value));
    }
    return S_OK;
  }

 private:
  runtime::Completer<Result> done_;
  const char* operation_;
};

using EnvironmentCreated =
    CompletionHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                      ICoreWebView2Environment*>;
using CompositionControllerCreated =
    CompletionHandler<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler,
                      IID_ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler,
                      ICoreWebView2CompositionController*>;
using ScriptAdded =
    CompletionHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                      IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                      LPCWSTR>;

// ---- Events ----

// Delivers one event to the instance's events while they live. A runtime call that fails
// while the event is read becomes their failure: nothing escapes into the runtime.
template <class Interface, const IID& kInterfaceId, class Sender, class Args>
class EventHandler : public ComObject<Interface, kInterfaceId> {
 public:
  explicit EventHandler(std::weak_ptr<InstanceEvents> events) : events_(std::move(events)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Sender* sender, Args* args) override {
    auto events = events_.lock();
    if (!events) return S_OK;
    try {
      // Events without arguments of their own pass none.
      if (!sender || (!std::is_same_v<Args, IUnknown> && !args)) {
        throw HResultError(static_cast<std::int32_t>(E_POINTER), "Reading an event");
      }
      handle(*events, *sender, args);
    } catch (const HResultError& e) {
      events->failed(e);
    } catch (const std::exception&) {
      events->failed(HResultError(static_cast<std::int32_t>(E_UNEXPECTED), "Handling an event"));
    }
    return S_OK;
  }

 protected:
  virtual void handle(InstanceEvents& events, Sender& sender, Args* args) = 0;
  const std::weak_ptr<InstanceEvents>& receiver() const { return events_; }

 private:
  std::weak_ptr<InstanceEvents> events_;
};

class NavigationStarting final
    : public EventHandler<ICoreWebView2NavigationStartingEventHandler,
                          IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2,
                          ICoreWebView2NavigationStartingEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2&,
              ICoreWebView2NavigationStartingEventArgs*) override;
};

class NavigationCompleted final
    : public EventHandler<ICoreWebView2NavigationCompletedEventHandler,
                          IID_ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2,
                          ICoreWebView2NavigationCompletedEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2&,
              ICoreWebView2NavigationCompletedEventArgs* args) override;
};

class SourceChanged final
    : public EventHandler<ICoreWebView2SourceChangedEventHandler,
                          IID_ICoreWebView2SourceChangedEventHandler, ICoreWebView2,
                          ICoreWebView2SourceChangedEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2& sender,
              ICoreWebView2SourceChangedEventArgs*) override;
};

class HistoryChanged final
    : public EventHandler<ICoreWebView2HistoryChangedEventHandler,
                          IID_ICoreWebView2HistoryChangedEventHandler, ICoreWebView2, IUnknown> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2& sender, IUnknown*) override;
};

class DocumentTitleChanged final
    : public EventHandler<ICoreWebView2DocumentTitleChangedEventHandler,
                          IID_ICoreWebView2DocumentTitleChangedEventHandler, ICoreWebView2,
                          IUnknown> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2& sender, IUnknown*) override;
};

class WebMessageReceived final
    : public EventHandler<ICoreWebView2WebMessageReceivedEventHandler,
                          IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2,
                          ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2&,
              ICoreWebView2WebMessageReceivedEventArgs* args) override;
};

class FullScreenChanged final
    : public EventHandler<ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                          IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                          ICoreWebView2, IUnknown> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2& sender, IUnknown*) override;
};

class CursorChanged final : public EventHandler<ICoreWebView2CursorChangedEventHandler,
                                                IID_ICoreWebView2CursorChangedEventHandler,
                                                ICoreWebView2CompositionController, IUnknown> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2CompositionController& sender,
              IUnknown*) override;
};

// GotFocus and LostFocus share the handler interface; each gets one of these.
class FocusChanged final : public EventHandler<ICoreWebView2FocusChangedEventHandler,
                                               IID_ICoreWebView2FocusChangedEventHandler,
                                               ICoreWebView2Controller, IUnknown> {
 public:
  FocusChanged(std::weak_ptr<InstanceEvents> events, protocol::Focus state)
      : EventHandler(std::move(events)), state_(state) {}
  void handle(InstanceEvents& events, ICoreWebView2Controller&, IUnknown*) override;

 private:
  protocol::Focus state_;
};

// Whether a key the user pressed in the page asks to go back: the Back key, or Alt+Left,
// pressed now (not repeated while held).
bool isBackKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey,
               const COREWEBVIEW2_PHYSICAL_KEY_STATUS& status);

// The browser's own keys are off, its back keys too: the shell's own back handling takes them.
class AcceleratorKeyPressed final
    : public EventHandler<ICoreWebView2AcceleratorKeyPressedEventHandler,
                          IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
                          ICoreWebView2Controller, ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2Controller&,
              ICoreWebView2AcceleratorKeyPressedEventArgs* args) override;
};

// Tab past the page's last element, or Shift+Tab before its first, asks the host to take
// focus on. The view fills the window and the window has nothing else to Tab to, so focus
// goes round into the page again, from its other end: the keyboard never gets stuck on the
// window with nothing focused.
class MoveFocusRequested final
    : public EventHandler<ICoreWebView2MoveFocusRequestedEventHandler,
                          IID_ICoreWebView2MoveFocusRequestedEventHandler, ICoreWebView2Controller,
                          ICoreWebView2MoveFocusRequestedEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2Controller& sender,
              ICoreWebView2MoveFocusRequestedEventArgs* args) override;
};

// What an instance must do before it serves again after a process failed.
enum class Recovery {
  none,
  recreate,  // the browser process died: the next navigation makes the browser anew
  recreating,
};

class ProcessFailed final
    : public EventHandler<ICoreWebView2ProcessFailedEventHandler,
                          IID_ICoreWebView2ProcessFailedEventHandler, ICoreWebView2,
                          ICoreWebView2ProcessFailedEventArgs> {
 public:
  ProcessFailed(std::weak_ptr<InstanceEvents> events, std::weak_ptr<Recovery> recovery)
      : EventHandler(std::move(events)), recovery_(std::move(recovery)) {}
  void handle(InstanceEvents& events, ICoreWebView2&,
              ICoreWebView2ProcessFailedEventArgs* args) override;

 private:
  std::weak_ptr<Recovery> recovery_;
};

class NewWindowRequested final
    : public EventHandler<ICoreWebView2NewWindowRequestedEventHandler,
                          IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2,
                          ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2&,
              ICoreWebView2NewWindowRequestedEventArgs* args) override;
};

// The request waits, deferred, for the answer.
class PermissionRequested final
    : public EventHandler<ICoreWebView2PermissionRequestedEventHandler,
                          IID_ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2,
                          ICoreWebView2PermissionRequestedEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2&,
              ICoreWebView2PermissionRequestedEventArgs* args) override;
};

// Asks the page's script dialog of the shell, and holds the page until it answers.
class ScriptDialogOpening final
    : public EventHandler<ICoreWebView2ScriptDialogOpeningEventHandler,
                          IID_ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2,
                          ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2&,
              ICoreWebView2ScriptDialogOpeningEventArgs* args) override;
};

// Reports the download and follows it to its end.
class DownloadStarting final
    : public EventHandler<ICoreWebView2DownloadStartingEventHandler,
                          IID_ICoreWebView2DownloadStartingEventHandler, ICoreWebView2,
                          ICoreWebView2DownloadStartingEventArgs> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2&,
              ICoreWebView2DownloadStartingEventArgs* args) override;
};

class DownloadStateChanged final : public EventHandler<ICoreWebView2StateChangedEventHandler,
                                                       IID_ICoreWebView2StateChangedEventHandler,
                                                       ICoreWebView2DownloadOperation, IUnknown> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2DownloadOperation& sender, IUnknown*) override;
};

class DownloadProgress final
    : public EventHandler<ICoreWebView2BytesReceivedChangedEventHandler,
                          IID_ICoreWebView2BytesReceivedChangedEventHandler,
                          ICoreWebView2DownloadOperation, IUnknown> {
 public:
  using EventHandler::EventHandler;
  void handle(InstanceEvents& events, ICoreWebView2DownloadOperation& sender, IUnknown*) override;
};

}  // namespace qv::browser_plugin::webview2
