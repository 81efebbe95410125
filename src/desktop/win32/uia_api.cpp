/*
 * Forwards UI Automation provider calls to functions looked up by name in uiautomationcore.dll.
 * The single Core loads the library and fills its function pointers on the first call to get; they
 * do not change afterwards. Each wrapper tests its own pointer, so a missing library or a single
 * missing function yields a fallback result rather than a call through null.
 */
#include "desktop/win32/uia_api.h"

namespace qv::desktop::uia {
namespace {

template <class Function>
Function lookUp(HMODULE library, const char* name) {
  // After a failed load every lookup gives null, which the wrappers already handle.
  if (library == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

const Core& Core::get() {
  // The language guarantees that this is constructed once, even if several threads arrive
  // together.
  static const Core core;
  return core;
}

Core::Core() {
  // Loaded for the process's life: UI Automation may call into the window until it ends.
  HMODULE library = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  returnRawElementProvider_ =
      lookUp<ReturnRawElementProvider>(library, "UiaReturnRawElementProvider");
  hostProviderFromHwnd_ = lookUp<HostProviderFromHwnd>(library, "UiaHostProviderFromHwnd");
  clientsAreListening_ = lookUp<ClientsAreListening>(library, "UiaClientsAreListening");
  raiseAutomationEvent_ = lookUp<RaiseAutomationEvent>(library, "UiaRaiseAutomationEvent");
  raisePropertyChanged_ =
      lookUp<RaisePropertyChanged>(library, "UiaRaiseAutomationPropertyChangedEvent");
  raiseStructureChanged_ = lookUp<RaiseStructureChanged>(library, "UiaRaiseStructureChangedEvent");
  // May be null while the others are set; hasNotifications lets callers find out beforehand.
  raiseNotification_ = lookUp<RaiseNotification>(library, "UiaRaiseNotificationEvent");
}

LRESULT Core::returnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                       IRawElementProviderSimple* provider) const {
  return returnRawElementProvider_ ? returnRawElementProvider_(window, wParam, lParam, provider)
                                   : 0;
}

HRESULT Core::hostProviderFromHwnd(HWND window, IRawElementProviderSimple** provider) const {
  // Success with a null provider: callers must test the pointer as well as the result.
  if (!hostProviderFromHwnd_) {
    *provider = nullptr;
    return S_OK;
  }
  return hostProviderFromHwnd_(window, provider);
}

bool Core::clientsAreListening() const {
  return clientsAreListening_ && clientsAreListening_();
}

HRESULT Core::raiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID event) const {
  return raiseAutomationEvent_ ? raiseAutomationEvent_(provider, event) : E_NOTIMPL;
}

HRESULT Core::raisePropertyChangedEvent(IRawElementProviderSimple* provider, PROPERTYID property,
                                        const VARIANT& before, const VARIANT& after) const {
  // The variants are passed on by value as plain bitwise copies, so the caller still owns and
  // clears the strings or objects they hold.
  return raisePropertyChanged_ ? raisePropertyChanged_(provider, property, before, after)
                               : E_NOTIMPL;
}

HRESULT Core::raiseStructureChangedEvent(IRawElementProviderSimple* provider, int change,
                                         int* runtimeId, int runtimeIdLength) const {
  return raiseStructureChanged_
             ? raiseStructureChanged_(provider, change, runtimeId, runtimeIdLength)
             : E_NOTIMPL;
}

HRESULT Core::raiseNotificationEvent(IRawElementProviderSimple* provider, NotificationKind kind,
                                     NotificationProcessing processing, BSTR text,
                                     BSTR activity) const {
  // The enumerators' positions are the numbers sent, itemAdded being 0 and other 4, so their order
  // in the header must not change.
  return raiseNotification_ ? raiseNotification_(provider, static_cast<int>(kind),
                                                 static_cast<int>(processing), text, activity)
                            : E_NOTIMPL;
}

}  // namespace qv::desktop::uia
