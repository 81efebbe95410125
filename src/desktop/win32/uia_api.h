#pragma once

// UI Automation's provider side as the window uses it. mingw-w64's headers stop at the
// fragment interfaces, its API header does not compile as C++ and it has no import library for
// uiautomationcore.dll: the pattern interfaces, the numbers and the functions used here are
// declared here, and the functions are looked up when first called, so that a system without
// a newer one (notifications came with Windows 10 1709) still shows the window.

#include <windows.h>
// After windows.h.
#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

namespace qv::desktop::uia {

struct IInvokeProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
inline constexpr IID kInvokeProviderId = {
    0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};

struct IValueProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* readOnly) = 0;
};
inline constexpr IID kValueProviderId = {
    0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};

struct IRawElementProviderHwndOverride : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE
  GetOverrideProviderForHwnd(HWND window, IRawElementProviderSimple** provider) = 0;
};
inline constexpr IID kHwndOverrideId = {
    0x1d5df27c, 0x8947, 0x4425, {0xb8, 0xd9, 0x79, 0x78, 0x7b, 0xb4, 0x60, 0xb8}};

inline constexpr HRESULT kElementNotEnabled = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT kInvalidOperation = static_cast<HRESULT>(0x80131509);

inline constexpr LPARAM kRootObjectId = -25;  // UiaRootObjectId
inline constexpr int kAppendRuntimeId = 3;    // UiaAppendRuntimeId

inline constexpr CONTROLTYPEID kButtonControl = 50000;
inline constexpr CONTROLTYPEID kCheckBoxControl = 50002;
inline constexpr CONTROLTYPEID kComboBoxControl = 50003;
inline constexpr CONTROLTYPEID kEditControl = 50004;
inline constexpr CONTROLTYPEID kHyperlinkControl = 50005;
inline constexpr CONTROLTYPEID kImageControl = 50006;
inline constexpr CONTROLTYPEID kListItemControl = 50007;
inline constexpr CONTROLTYPEID kListControl = 50008;
inline constexpr CONTROLTYPEID kProgressBarControl = 50012;
inline constexpr CONTROLTYPEID kRadioButtonControl = 50013;
inline constexpr CONTROLTYPEID kTextControl = 50020;
inline constexpr CONTROLTYPEID kCustomControl = 50025;
inline constexpr CONTROLTYPEID kGroupControl = 50026;
inline constexpr CONTROLTYPEID kDocumentControl = 50030;
inline constexpr CONTROLTYPEID kWindowControl = 50032;
inline constexpr CONTROLTYPEID kPaneControl = 50033;

inline constexpr EVENTID kFocusChangedEvent = 20005;
inline constexpr EVENTID kLiveRegionChangedEvent = 20024;

// LiveSetting's values.
inline constexpr int kLiveOff = 0;
inline constexpr int kLivePolite = 1;
inline constexpr int kLiveAssertive = 2;

inline constexpr int kHeadingLevel2 = 80052;

inline constexpr int kChildrenInvalidated = 2;  // StructureChangeType

enum class NotificationKind { itemAdded, itemRemoved, actionCompleted, actionAborted, other };
enum class NotificationProcessing {
  importantAll,
  importantMostRecent,
  all,
  mostRecent,
  currentThenMostRecent
};

// uiautomationcore.dll's functions; each fails as its comment says where the system lacks it.
class Core {
 public:
  static const Core& get();

  // 0 without the library.
  LRESULT returnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                   IRawElementProviderSimple* provider) const;
  HRESULT hostProviderFromHwnd(HWND window, IRawElementProviderSimple** provider) const;
  // Whether any client listens to events; false without the library.
  bool clientsAreListening() const;
  HRESULT raiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID event) const;
  HRESULT raisePropertyChangedEvent(IRawElementProviderSimple* provider, PROPERTYID property,
                                    const VARIANT& before, const VARIANT& after) const;
  HRESULT raiseStructureChangedEvent(IRawElementProviderSimple* provider, int change,
                                     int* runtimeId, int runtimeIdLength) const;
  bool hasNotifications() const { return raiseNotification_ != nullptr; }
  HRESULT raiseNotificationEvent(IRawElementProviderSimple* provider, NotificationKind kind,
                                 NotificationProcessing processing, BSTR text, BSTR activity) const;

 private:
  Core();

  using ReturnRawElementProvider = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM,
                                                    IRawElementProviderSimple*);
  using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
  using ClientsAreListening = BOOL(WINAPI*)();
  using RaiseAutomationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, EVENTID);
  using RaisePropertyChanged = HRESULT(WINAPI*)(IRawElementProviderSimple*, PROPERTYID, VARIANT,
                                                VARIANT);
  using RaiseStructureChanged = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int*, int);
  using RaiseNotification = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);

  ReturnRawElementProvider returnRawElementProvider_ = nullptr;
  HostProviderFromHwnd hostProviderFromHwnd_ = nullptr;
  ClientsAreListening clientsAreListening_ = nullptr;
  RaiseAutomationEvent raiseAutomationEvent_ = nullptr;
  RaisePropertyChanged raisePropertyChanged_ = nullptr;
  RaiseStructureChanged raiseStructureChanged_ = nullptr;
  RaiseNotification raiseNotification_ = nullptr;
};

}  // namespace qv::desktop::uia
