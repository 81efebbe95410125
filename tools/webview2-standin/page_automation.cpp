/*
 * Answers UI Automation's questions about a page through a single COM object that is element,
 * fragment and fragment root at once. Nearly all methods check and clear their out parameter, then
 * pass a small body to serve, which fetches the page's current facts, runs the body only if there
 * are any, and logs the result. The object keeps no facts of its own, so a page that moves or goes
 * away shows in the next call.
 */
#include "page_automation.h"

#include <oleauto.h>

#include <string>
#include <utility>

#include "platform/windows/com_object.h"
#include "standin_runtime.h"

namespace qv::standin {
namespace {

constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
constexpr int kDocumentControl = 50030;
constexpr int kAppendRuntimeId = 3;  // UiaAppendRuntimeId
// Four numbers, where the host's own nodes have three: the two never meet.
constexpr int kRuntimeIdMark = 0x5354;

// Reaches its browser through facts_ alone. The private destructor keeps it off the stack, as its
// life is governed by its reference count.
class PageAutomation final
    : public com::RefCounted<IRawElementProviderSimple, IRawElementProviderFragment,
                             IRawElementProviderFragmentRoot> {
 public:
  explicit PageAutomation(PageFactsSource facts) : facts_(std::move(facts)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown is answered with the same base as IRawElementProviderSimple each time, since COM
    // compares objects by that pointer. The casts matter: each base has its own address within the
    // object.
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, __uuidof(IRawElementProviderSimple))) {
      *object = static_cast<IRawElementProviderSimple*>(this);
    } else if (IsEqualIID(id, __uuidof(IRawElementProviderFragment))) {
      *object = static_cast<IRawElementProviderFragment*>(this);
    } else if (IsEqualIID(id, __uuidof(IRawElementProviderFragmentRoot))) {
      *object = static_cast<IRawElementProviderFragmentRoot*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  // Answers from constants without serve, so it needs no page and writes no log line.
  // UseComThreading makes UI Automation respect the COM apartment, so calls arrive on the thread
  // that owns the provider.
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
    if (!options) return E_POINTER;
    *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider |
                                            ProviderOptions_UseComThreading);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A null provider with S_OK tells UI Automation that the pattern is not supported.
    return serve("GetPatternProvider", [](const PageFacts&) { return S_OK; });
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override {
    if (!out) return E_POINTER;
    // An empty variant with S_OK means the property is not supported. That is the answer for all
    // but control type and name, and what stays in place when serve fails.
    VariantInit(out);
    return serve("GetPropertyValue " + std::to_string(property), [&](const PageFacts& page) {
      if (property == UIA_ControlTypePropertyId) {
        out->vt = VT_I4;
        out->lVal = kDocumentControl;
      } else if (property == UIA_NamePropertyId) {
        const std::wstring name = L"Stand-in page " + std::to_wstring(page.browserId);
        out->bstrVal = SysAllocString(name.c_str());
        if (!out->bstrVal) return E_OUTOFMEMORY;
        // The type is set only once the string exists, so a failed allocation leaves the variant
        // empty.
        out->vt = VT_BSTR;
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Null means that no window of its own stands behind this element.
    return serve("get_HostRawElementProvider", [](const PageFacts&) { return S_OK; });
  }

  // Nothing inside, and what is around it is the host's.
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                     IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve("Navigate " + std::to_string(direction), [](const PageFacts&) { return S_OK; });
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve("GetRuntimeId", [&](const PageFacts& page) {
      // Only the last number differs between pages: browser 2 gets 3, 0x5354, 0, 2. Two pages with
      // the same browserId would count as one element.
      const int numbers[] = {kAppendRuntimeId, kRuntimeIdMark, 0, page.browserId};
      SAFEARRAY* ids = SafeArrayCreateVector(VT_I4, 0, 4);
      if (!ids) return E_OUTOFMEMORY;
      for (LONG i = 0; i < 4; ++i) {
        int number = numbers[i];
        SafeArrayPutElement(ids, &i, &number);
      }
      *out = ids;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override {
    if (!out) return E_POINTER;
    *out = UiaRect{0, 0, 0, 0};
    return serve("get_BoundingRectangle", [&](const PageFacts& page) {
      // UiaRect takes width and height where RECT has edges: left 100, top 50, right 740, bottom
      // 530 becomes 100, 50, 640, 480.
      const RECT& r = page.screenBounds;
      *out = UiaRect{static_cast<double>(r.left), static_cast<double>(r.top),
                     static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)};
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve("GetEmbeddedFragmentRoots", [](const PageFacts&) { return S_OK; });
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override {
    // Reports success without moving any focus; the log line is its only effect.
    return serve("SetFocus", [](const PageFacts&) { return S_OK; });
  }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve("get_FragmentRoot", [&](const PageFacts&) {
      *out = this;
      // The returned pointer is a new reference that the caller releases.
      AddRef();
      return S_OK;
    });
  }

  // The page is one document: it is what is at any point of it, and what has its focus.
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double, double,
                                                     IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve("ElementProviderFromPoint", [&](const PageFacts&) { return self(out); });
  }
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve("GetFocus", [&](const PageFacts&) { return self(out); });
  }

 private:
  ~PageAutomation() = default;

  // The body is skipped when the page is gone, so callers must clear their out parameters
  // beforehand. SetFocus logs "call Automation.SetFocus => ok" on a live page and "=> 0x80040201"
  // afterwards.
  template <class Body>
  HRESULT serve(const std::string& call, Body body) {
    const std::optional<PageFacts> page = facts_();
    const HRESULT result = page ? body(*page) : kElementNotAvailable;
    Runtime::get().log("call Automation." + call + " => " + hresultText(result));
    return result;
  }
  // Called from inside a serve body, so a page that is gone never hands itself out.
  HRESULT self(IRawElementProviderFragment** out) {
    *out = this;
    AddRef();
    return S_OK;
  }

  PageFactsSource facts_;
};

}  // namespace

com::ComPtr<IRawElementProviderSimple> makePageAutomation(PageFactsSource facts) {
  return com::ComPtr<IRawElementProviderSimple>::adopt(new PageAutomation(std::move(facts)));
}

}  // namespace qv::standin
