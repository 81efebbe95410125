/*
 * Answers UI Automation's calls about a window from a semantics tree kept in one shared state, and
 * raises events when that tree is replaced. A provider holds just a node id, its thread and a weak
 * reference to the state; providers are made on demand and not cached, so several may stand for
 * one node. Calls that read the tree pass through one gate that checks the thread, locks the state
 * and looks the node up afresh. A node that shows a web view hands over to that view's own
 * provider. An update swaps the new tree in before it raises events, so a client that reads back
 * on hearing one sees the new content.
 */
#include "desktop/win32/uia_provider.h"

#include <oleauto.h>

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/common/semantics_index.h"
#include "desktop/win32/uia_semantics.h"
#include "desktop/win32/win32_dpi.h"
#include "platform/windows/com_object.h"

namespace qv::desktop {

// SemanticsAutomation holds this strongly and the providers weakly, so a client that keeps a
// provider does not keep the tree alive.
struct SemanticsAutomation::State {
  HWND window = nullptr;
  Perform perform;
  // Both callbacks are empty until setViewAutomation runs, so they are tested before they are
  // called.
  ViewAutomation views;
  SemanticsIndex index;
};

namespace {

using State = SemanticsAutomation::State;

// The root provider looks itself up under this id, and the special cases for the window compare
// against it.
constexpr std::int64_t kRootId = 0;
constexpr wchar_t kAnnouncementActivity[] = L"Quorvane.LiveRegion";

// Worked out on each call, so a window that has moved or changed its DPI gives current
// coordinates. ClientToScreen converts the point in place: it starts as (0, 0), the client area's
// corner, and comes back as that corner on the screen. The scale falls back to 1 when the DPI
// yields none.
uia::ScreenPlacement placementOf(HWND window) {
  uia::ScreenPlacement placement;
  ClientToScreen(window, &placement.clientOrigin);
  placement.scale = scaleForDpi(GetDpiForWindow(window)).value_or(1);
  return placement;
}

// The texture of the view a node shows, whose own provider is its child.
std::optional<std::int64_t> viewTextureOf(const ui::SemanticsNode* node) {
  if (!node || node->role != ui::SemanticsRole::webView) return std::nullopt;
  return node->textureId;
}

// Calls out to the view's runtime: a node read before it may be gone after it.
com::ComPtr<IRawElementProviderFragment> viewFragment(const State& state,
                                                      std::optional<std::int64_t> texture) {
  if (!texture || !state.views.ofTexture) return {};
  return state.views.ofTexture(*texture).as<IRawElementProviderFragment>();
}

// Expects an initialised VARIANT: a value that holds nothing matches no branch and leaves it as it
// was, which after VariantInit is VT_EMPTY, a property without an answer.
HRESULT toVariant(const uia::PropertyValue& value, VARIANT* out) {
  if (const bool* flag = std::get_if<bool>(&value)) {
    // VARIANT_TRUE is -1, not 1, so the flag is translated instead of assigned.
    out->vt = VT_BOOL;
    out->boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (const int* number = std::get_if<int>(&value)) {
    out->vt = VT_I4;
    out->lVal = *number;
  } else if (const std::wstring* text = std::get_if<std::wstring>(&value)) {
    // The type is set after the allocation succeeds, so a failed copy leaves the VARIANT empty and
    // not a VT_BSTR without a string.
    BSTR copy = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    if (!copy) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    out->bstrVal = copy;
  }
  return S_OK;
}

// Splits the 64-bit id into two 32-bit parts, low half first, as a runtime id is an array of ints.
// Id 5 gives {kAppendRuntimeId, 5, 0} and id 4294967298 (2^32 + 2) gives {kAppendRuntimeId, 2, 1}.
// Both halves are needed to keep ids that differ only in their upper bits apart.
std::vector<int> runtimeIdOf(std::int64_t id) {
  // The window's own comes from its host window.
  if (id == kRootId) return {};
  const auto bits = static_cast<std::uint64_t>(id);
  return {uia::kAppendRuntimeId, static_cast<int>(static_cast<std::uint32_t>(bits)),
          static_cast<int>(static_cast<std::uint32_t>(bits >> 32))};
}

// One class serves the window and its nodes alike; id_ == kRootId selects the window's behaviour.
// Methods clear their out parameter before entering serve, so an early failure there hands back no
// stale pointer.
class NodeProvider final
    : public com::RefCounted<IRawElementProviderSimple, IRawElementProviderFragment,
                             IRawElementProviderFragmentRoot, uia::IRawElementProviderHwndOverride,
                             uia::IInvokeProvider, uia::IValueProvider> {
 public:
  // Remembers the creating thread, which serve then insists on. Providers made inside a served
  // call are therefore bound to the same thread as the one that made them.
  NodeProvider(std::weak_ptr<State> state, std::int64_t id)
      : state_(std::move(state)), id_(id), thread_(GetCurrentThreadId()) {}
  NodeProvider(const NodeProvider&) = delete;
  NodeProvider& operator=(const NodeProvider&) = delete;

  // IUnknown. Every node offers the patterns' interfaces; GetPatternProvider says which apply
  // to the node as it is now.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The answer depends on the fixed id alone and not on the tree, because COM expects an object
    // to give the same answer to the same query for its whole life. Only the window claims to be a
    // fragment root.
    const bool root = id_ == kRootId;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, __uuidof(IRawElementProviderSimple))) {
      *object = static_cast<IRawElementProviderSimple*>(this);
    } else if (IsEqualIID(id, __uuidof(IRawElementProviderFragment))) {
      *object = static_cast<IRawElementProviderFragment*>(this);
    } else if (root && IsEqualIID(id, __uuidof(IRawElementProviderFragmentRoot))) {
      *object = static_cast<IRawElementProviderFragmentRoot*>(this);
    } else if (root && IsEqualIID(id, uia::kHwndOverrideId)) {
      *object = static_cast<uia::IRawElementProviderHwndOverride*>(this);
    } else if (IsEqualIID(id, uia::kInvokeProviderId)) {
      *object = static_cast<uia::IInvokeProvider*>(this);
    } else if (IsEqualIID(id, uia::kValueProviderId)) {
      *object = static_cast<uia::IValueProvider*>(this);
    } else {
      return E_NOINTERFACE;
    }
    // The caller owns the reference it receives and releases it.
    AddRef();
    return S_OK;
  }

  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
    // Does not go through serve, as the options depend on neither the tree nor the state; they can
    // still be read after the node has gone.
    if (!options) return E_POINTER;
    *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider |
                                            ProviderOptions_UseComThreading);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve([&](State&, const ui::SemanticsNode* node) {
      // Only the window before its first tree gets here without a node, and it has no patterns
      // then.
      if (!node) return S_OK;
      if (pattern == UIA_InvokePatternId && uia::offers(*node, ui::SemanticsAction::press)) {
        *out = static_cast<uia::IInvokeProvider*>(this);
      } else if (pattern == UIA_ValuePatternId && uia::hasValue(*node)) {
        *out = static_cast<uia::IValueProvider*>(this);
      } else {
        // An unsupported pattern is a success with a null result, not an error.
        return S_OK;
      }
      // Reached just when one of the two branches above has set the result, which needs its own
      // reference.
      AddRef();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override {
    if (!out) return E_POINTER;
    // Comes before serve so that the caller has a valid empty VARIANT even when the call fails.
    VariantInit(out);
    return serve([&](State&, const ui::SemanticsNode* node) {
      return node ? toVariant(uia::propertyOf(*node, property), out) : S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve([&](State& state, const ui::SemanticsNode*) {
      // Only the window has a host provider; for other nodes null with S_OK says that they have no
      // window of their own.
      return id_ == kRootId ? uia::Core::get().hostProviderFromHwnd(state.window, out) : S_OK;
    });
  }

  // IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                     IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve([&](State& state, const ui::SemanticsNode* node) {
      switch (direction) {
        case NavigateDirection_Parent:
          give(state.index.parentOf(id_), out);
          return S_OK;
        case NavigateDirection_NextSibling:
          give(state.index.sibling(id_, SiblingStep::next), out);
          return S_OK;
        case NavigateDirection_PreviousSibling:
          give(state.index.sibling(id_, SiblingStep::previous), out);
          return S_OK;
        // Both directions share the code below, since a view's provider is at once the first and
        // the last child of its node.
        case NavigateDirection_FirstChild:
        case NavigateDirection_LastChild:
          break;
      }
      // The view's tree is the only one under its node: its runtime's provider leads on
      // through the page, never back to siblings of ours.
      if (auto view = viewFragment(state, viewTextureOf(node))) {
        *out = view.get();
        // The smart pointer drops its reference on leaving the block, so the caller needs one of
        // its own.
        view->AddRef();
        return S_OK;
      }
      // Looked up again because the call into the view's runtime may have led to a new tree, which
      // would leave the earlier pointer dangling.
      node = state.index.find(id_);
      if (!node || node->children.empty()) return S_OK;
      const std::int64_t child = direction == NavigateDirection_FirstChild ? node->children.front()
                                                                           : node->children.back();
      give(state.index.find(child), out);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve([&](State&, const ui::SemanticsNode*) {
      const std::vector<int> ids = runtimeIdOf(id_);
      // Success with a null array tells UI Automation to take the id from the host window.
      if (ids.empty()) return S_OK;
      SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size()));
      if (!array) return E_OUTOFMEMORY;
      for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) {
        int value = ids[static_cast<std::size_t>(i)];
        SafeArrayPutElement(array, &i, &value);
      }
      *out = array;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override {
    if (!out) return E_POINTER;
    *out = UiaRect{0, 0, 0, 0};
    return serve([&](State& state, const ui::SemanticsNode* node) {
      // The window's rectangle is its host window's.
      if (node && id_ != kRootId) *out = uia::screenRect(node->rect, placementOf(state.window));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve([&](State& state, const ui::SemanticsNode* node) {
      // Empty unless the node shows a view whose provider is also a fragment root.
      const auto view =
          viewFragment(state, viewTextureOf(node)).as<IRawElementProviderFragmentRoot>();
      if (!view) return S_OK;
      SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
      if (!array) return E_OUTOFMEMORY;
      LONG first = 0;
      // SafeArrayPutElement takes its own reference to an interface element, so none is added
      // here. On failure the array still belongs to this method and has to be destroyed.
      if (FAILED(SafeArrayPutElement(array, &first, view.get()))) {
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
      }
      *out = array;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override {
    return serve([&](State& state, const ui::SemanticsNode* node) {
      // UI Automation focuses the window itself.
      if (id_ == kRootId) return S_OK;
      // The node can be dereferenced because serve turns away a missing node for any id but the
      // window's, and the window has returned already.
      if (!uia::offers(*node, ui::SemanticsAction::focus)) return uia::kInvalidOperation;
      state.perform(id_, ui::SemanticsAction::focus);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Makes another root object for each call; it shares the state and so reads the same tree.
    return serve([&](State&, const ui::SemanticsNode*) {
      *out = new NodeProvider(state_, kRootId);
      return S_OK;
    });
  }

  // IRawElementProviderFragmentRoot
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                     IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve([&](State& state, const ui::SemanticsNode*) {
      // The tree is laid out in logical window units, so the screen point is converted before the
      // hit test.
      const ui::SemanticsNode* hit =
          state.index.nodeAt(uia::windowPoint(x, y, placementOf(state.window)));
      if (auto view = viewFragment(state, viewTextureOf(hit))) {
        // The inner root is asked in screen coordinates too, so x and y are passed on unconverted.
        return intoView(
            view, out,
            [&](IRawElementProviderFragmentRoot& inner, IRawElementProviderFragment** found) {
              return inner.ElementProviderFromPoint(x, y, found);
            });
      }
      give(hit, out);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve([&](State& state, const ui::SemanticsNode*) {
      const ui::SemanticsNode* focused = state.index.focused();
      // Focus on the window itself is its host window's.
      if (!focused || focused->id == kRootId) return S_OK;
      if (auto view = viewFragment(state, viewTextureOf(focused))) {
        return intoView(view, out,
                        [](IRawElementProviderFragmentRoot& inner,
                           IRawElementProviderFragment** found) { return inner.GetFocus(found); });
      }
      give(focused, out);
      return S_OK;
    });
  }

  // IRawElementProviderHwndOverride
  HRESULT STDMETHODCALLTYPE GetOverrideProviderForHwnd(HWND window,
                                                       IRawElementProviderSimple** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve([&](State& state, const ui::SemanticsNode*) {
      // Answers only for windows below ours, at any depth; for others null with S_OK leaves UI
      // Automation to its usual provider.
      if (!state.views.ofWindow || !IsChild(state.window, window)) return S_OK;
      if (auto provider = state.views.ofWindow(window).as<IRawElementProviderSimple>()) {
        *out = provider.get();
        provider->AddRef();
      }
      return S_OK;
    });
  }

  // IInvokeProvider
  HRESULT STDMETHODCALLTYPE Invoke() override { return act(ui::SemanticsAction::press); }

  // IValueProvider: the tree's values are for reading.
  HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR) override {
    // Still goes through serve, so a provider whose node has gone reports that instead of a
    // disabled element.
    return serve([](State&, const ui::SemanticsNode*) { return uia::kElementNotEnabled; });
  }
  HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return serve([&](State&, const ui::SemanticsNode* node) {
      const std::wstring value = node ? uia::readerText(node->value) : std::wstring();
      *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
      // An empty value gives an empty BSTR, not null, so null here can only mean that the
      // allocation failed.
      return *out ? S_OK : E_OUTOFMEMORY;
    });
  }
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = TRUE;
    // The answer is the same for each node; serve is used for its thread and lifetime checks.
    return serve([](State&, const ui::SemanticsNode*) { return S_OK; });
  }

 private:
  ~NodeProvider() = default;

  // Runs a call against the node as the tree has it now; the window's node answers even
  // before the first tree.
  template <class Body>
  HRESULT serve(Body body) {
    // Checked before anything shared is touched, as the index has no lock and belongs to one
    // thread.
    if (GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
    // Holding the strong reference for the whole call keeps the State alive even if the body calls
    // out and the SemanticsAutomation is destroyed meanwhile.
    const std::shared_ptr<State> state = state_.lock();
    if (!state) return uia::kElementNotAvailable;
    const ui::SemanticsNode* node = state->index.find(id_);
    // Bodies may thus get a null node for the window, but not for any other id.
    if (!node && id_ != kRootId) return uia::kElementNotAvailable;
    // A C++ exception must not cross a COM boundary, so it becomes an HRESULT here.
    try {
      return body(*state, node);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT act(ui::SemanticsAction action) {
    return serve([&](State& state, const ui::SemanticsNode* node) {
      // Checked against the current tree: a provider handed out while the node could be pressed
      // may be called after it has stopped offering that.
      if (!node || !uia::offers(*node, action)) return uia::kElementNotEnabled;
      state.perform(id_, action);
      return S_OK;
    });
  }

  // A provider of ours for the node; none for none.
  template <class Out>
  void give(const ui::SemanticsNode* node, Out** out) {
    // The new object's first reference passes to the caller, so there is no AddRef. Without a node
    // the result stays null, as the caller set it.
    if (node) *out = new NodeProvider(state_, node->id);
  }

  // What the view's own root finds, or the view itself when it finds nothing.
  template <class Ask>
  static HRESULT intoView(const com::ComPtr<IRawElementProviderFragment>& view,
                          IRawElementProviderFragment** out, Ask ask) {
    if (auto root = view.as<IRawElementProviderFragmentRoot>()) {
      IRawElementProviderFragment* found = nullptr;
      // A failure and a success that found nothing are treated alike: both fall through to the
      // view itself. What was found arrives with a reference already owned and is passed on as it
      // is.
      if (SUCCEEDED(ask(*root.get(), &found)) && found) {
        *out = found;
        return S_OK;
      }
    }
    *out = view.get();
    view->AddRef();
    return S_OK;
  }

  std::weak_ptr<State> state_;
  const std::int64_t id_;
  // Compared in serve; fixed at construction.
  const DWORD thread_;
};

// Adopts the reference the new object starts with; taking another would leak the provider.
com::ComPtr<IRawElementProviderSimple> providerOf(const std::shared_ptr<State>& state,
                                                  std::int64_t id) {
  return com::ComPtr<IRawElementProviderSimple>::adopt(new NodeProvider(state, id));
}

// The caller owns the result and frees it with VariantClear. The text goes through readerText, so
// events carry the same wording as the property reads.
VARIANT textVariant(const std::string& text) {
  VARIANT variant;
  VariantInit(&variant);
  toVariant(uia::readerText(text), &variant);
  return variant;
}

}  // namespace

SemanticsAutomation::SemanticsAutomation(HWND window, Perform perform)
    : state_(std::make_shared<State>()) {
  state_->window = window;
  state_->perform = std::move(perform);
}

// Drops the only lasting strong reference to the State; providers that clients still hold then
// answer kElementNotAvailable.
SemanticsAutomation::~SemanticsAutomation() = default;

void SemanticsAutomation::setViewAutomation(ViewAutomation views) {
  // Existing providers use the new callbacks from their next call on, as they read them from the
  // State each time.
  state_->views = std::move(views);
}

com::ComPtr<IRawElementProviderSimple> SemanticsAutomation::root() const {
  return providerOf(state_, kRootId);
}

void SemanticsAutomation::update(const ui::SemanticsUpdate& update) {
  SemanticsIndex next(update.tree);
  // Must run before the exchange, which replaces the old index and moves from the new one.
  const SemanticsChanges changes = changesBetween(state_->index, next);
  // The swap happens whether or not anyone listens, since providers read the index directly. The
  // old tree is kept for the previous names and values that the events report.
  const SemanticsIndex before = std::exchange(state_->index, std::move(next));

  const uia::Core& core = uia::Core::get();
  // Nobody to tell, and raising costs calls into every client process. Wine 8, which answers
  // false here, exports UiaRaiseStructureChangedEvent as a stub that ends the process.
  if (!core.clientsAreListening()) return;
  const SemanticsIndex& after = state_->index;
  for (const std::int64_t id : changes.childrenChanged) {
    std::vector<int> runtimeId = runtimeIdOf(id);
    // The window's runtime id is empty and is passed as null with length 0.
    core.raiseStructureChangedEvent(providerOf(state_, id).get(), uia::kChildrenInvalidated,
                                    runtimeId.empty() ? nullptr : runtimeId.data(),
                                    static_cast<int>(runtimeId.size()));
  }
  // Raises one property event with the old and new text; both VARIANTs stay owned here and are
  // cleared after the call.
  const auto changed = [&](std::int64_t id, PROPERTYID property, const std::string& was,
                           const std::string& is) {
    VARIANT before = textVariant(was);
    VARIANT now = textVariant(is);
    core.raisePropertyChangedEvent(providerOf(state_, id).get(), property, before, now);
    VariantClear(&before);
    VariantClear(&now);
  };
  for (const std::int64_t id : changes.renamed) {
    // Both lookups are dereferenced unchecked, so an id listed as renamed or revalued has to exist
    // in the old tree and in the new one.
    changed(id, UIA_NamePropertyId, before.find(id)->name, after.find(id)->name);
  }
  for (const std::int64_t id : changes.revalued) {
    changed(id, UIA_ValueValuePropertyId, before.find(id)->value, after.find(id)->value);
  }
  // Only the window that has the keyboard moves a reader's focus.
  if (changes.focused && GetFocus() == state_->window) {
    core.raiseAutomationEvent(providerOf(state_, *changes.focused).get(), uia::kFocusChangedEvent);
  }
  for (const std::int64_t id : update.announce) {
    const ui::SemanticsNode* node = after.find(id);
    const auto announcement = node ? uia::announcementOf(*node) : std::nullopt;
    // Skips ids that are not in the new tree and nodes that have neither a name nor a value to
    // speak.
    if (!announcement) continue;
    const auto provider = providerOf(state_, id);
    if (!core.hasNotifications()) {
      // Before notifications, a reader reads the live region itself.
      core.raiseAutomationEvent(provider.get(), uia::kLiveRegionChangedEvent);
      continue;
    }
    BSTR text =
        SysAllocStringLen(announcement->text.data(), static_cast<UINT>(announcement->text.size()));
    BSTR activity = SysAllocString(kAnnouncementActivity);
    if (text && activity) {
      core.raiseNotificationEvent(provider.get(), uia::NotificationKind::other,
                                  announcement->processing, text, activity);
    }
    // SysFreeString accepts null, so this also covers the case where one of the two allocations
    // failed.
    SysFreeString(text);
    SysFreeString(activity);
  }
}

}  // namespace qv::desktop
