/*
 * Keeps a tree of visuals in memory and works out where each one sits from the placements last
 * committed. Calls on a visual change its pending placement; StandInDevice::Commit copies pending
 * to committed for its visuals, and GetOffset and IsAttached read only the committed side.
 * StandInComposition owns one reference to the device and one to the root layer. References run
 * from parent to child and from visual to device, while the parent pointer and the device's list
 * are plain pointers that count nothing.
 */
#include "hooks/windows/standin_composition.h"

#include <algorithm>
#include <vector>

#include "platform/windows/com_object.h"

#include "hooks/windows/dcomp_stubs.h"
#include "hooks/windows/standin_visual.h"

namespace qv::hooks {
namespace {

// Changes wait in pending until the device commits them, as DirectComposition's do.
struct Placement {
  float x = 0;
  float y = 0;
  StandInVisual* parent = nullptr;
};

}  // namespace

class StandInDevice final : public com::RefCounted<StubDCompositionDevice> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(id, IID_IUnknown) && !IsEqualIID(id, __uuidof(IDCompositionDevice))) {
      return E_NOINTERFACE;
    }
    *object = static_cast<IDCompositionDevice*>(this);
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit() override;
  HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual** visual) override;

  HRESULT STDMETHODCALLTYPE WaitForCommitCompletion() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CheckDeviceState(BOOL* valid) override {
    if (!valid) return E_POINTER;
    *valid = TRUE;
    return S_OK;
  }

  StandInVisual* makeVisual(bool root);
  void forget(StandInVisual* visual) { std::erase(visuals_, visual); }

  int commits = 0;
  HRESULT commitFailure = S_OK;

 private:
  ~StandInDevice() = default;

  // Each visual holds the device, so these outlive nothing.
  std::vector<StandInVisual*> visuals_;
};

class StandInVisual final : public com::RefCounted<StubDCompositionVisual, IQvStandInVisual> {
 public:
  StandInVisual(StandInDevice* device, bool root) : device_(device), root_(root) {
    device_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kCompositionVisualId)) {
      *object = static_cast<IDCompositionVisual*>(this);
    } else if (IsEqualIID(id, kStandInVisualId)) {
      *object = static_cast<IQvStandInVisual*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  using StubDCompositionVisual::SetOffsetX;
  using StubDCompositionVisual::SetOffsetY;
  HRESULT STDMETHODCALLTYPE SetOffsetX(float x) override {
    pending_.x = x;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOffsetY(float y) override {
    pending_.y = y;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE AddVisual(IDCompositionVisual* child, BOOL,
                                      IDCompositionVisual* reference) override {
    if (!child) return E_INVALIDARG;
    auto* ours = ofOurs(child);
    // A visual has one parent; one of another tree cannot join this one.
    if (!ours || ours == this || ours->pending_.parent) return E_INVALIDARG;
    // The reference must already be a child here. A foreign one becomes null, which children_
    // never holds, so it is refused as well. Sibling order is not kept: the new child goes to the
    // end whatever the reference.
    if (reference &&
        std::find(children_.begin(), children_.end(), ofOurs(reference)) == children_.end()) {
      return E_INVALIDARG;
    }
    child->AddRef();
    children_.push_back(ours);
    ours->pending_.parent = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveVisual(IDCompositionVisual* child) override {
    auto* ours = child ? ofOurs(child) : nullptr;
    auto found = std::find(children_.begin(), children_.end(), ours);
    if (found == children_.end()) return E_INVALIDARG;
    children_.erase(found);
    // Cleared before the Release below, which may destroy the child.
    ours->pending_.parent = nullptr;
    ours->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveAllVisuals() override {
    while (!children_.empty()) RemoveVisual(children_.back());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetOffset(float* x, float* y) override {
    if (!x || !y) return E_POINTER;
    *x = 0;
    *y = 0;
    // With the root at (0, 0), its child at (10, 20) and a grandchild at (5, 5), the grandchild's
    // walk adds 5+10+0 and 5+20+0 and gives (15, 25).
    for (const StandInVisual* at = this; at; at = at->committed_.parent) {
      *x += at->committed_.x;
      *y += at->committed_.y;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsAttached(BOOL* attached) override {
    if (!attached) return E_POINTER;
    // A visual with no committed parent is the end of its own chain, so it counts as attached only
    // if it is the root layer itself.
    const StandInVisual* at = this;
    while (at->committed_.parent) at = at->committed_.parent;
    *attached = at->root_;
    return S_OK;
  }

  void commit() { committed_ = pending_; }

 private:
  ~StandInVisual() {
    // The device goes last: forget() still needs it, and this Release may destroy it.
    RemoveAllVisuals();
    device_->forget(this);
    device_->Release();
  }

  // Ours when it answers our private interface; the tree is this process's own.
  static StandInVisual* ofOurs(IDCompositionVisual* visual) {
    IQvStandInVisual* ours = nullptr;
    if (FAILED(visual->QueryInterface(kStandInVisualId, reinterpret_cast<void**>(&ours)))) {
      return nullptr;
    }
    // QueryInterface took a reference, which is given back at once. The result is borrowed and
    // relies on the reference the caller already has.
    ours->Release();
    return static_cast<StandInVisual*>(ours);
  }

  StandInDevice* device_;
  bool root_;
  Placement pending_;
  Placement committed_;
  // Each holds one reference while it is a child.
  std::vector<StandInVisual*> children_;
};

HRESULT StandInDevice::Commit() {
  // A failing commit is counted too, but leaves the pending placements waiting; the first commit
  // after failCommits(S_OK) applies them.
  ++commits;
  if (FAILED(commitFailure)) return commitFailure;
  for (StandInVisual* visual : visuals_) visual->commit();
  return S_OK;
}

HRESULT StandInDevice::CreateVisual(IDCompositionVisual** visual) {
  if (!visual) return E_POINTER;
  *visual = makeVisual(false);
  return S_OK;
}

StandInVisual* StandInDevice::makeVisual(bool root) {
  // The new visual's first reference passes to whoever called. The list entry holds none, and
  // ~StandInVisual takes it out again.
  auto* visual = new StandInVisual(this, root);
  visuals_.push_back(visual);
  return visual;
}

StandInComposition::StandInComposition(HWND window)
    : window_(window), device_(new StandInDevice), layer_(device_->makeVisual(true)) {
  // This commit is counted, so commits() starts at 1; compare it with an earlier reading rather
  // than with 0.
  device_->Commit();
}

StandInComposition::~StandInComposition() {
  // Drops only this object's own references. A visual still held elsewhere keeps the device alive
  // through its own reference.
  layer_->Release();
  device_->Release();
}

IDCompositionDevice& StandInComposition::device() {
  return *device_;
}

IDCompositionVisual& StandInComposition::viewLayer() {
  return *layer_;
}

int StandInComposition::commits() const {
  return device_->commits;
}

void StandInComposition::failCommits(HRESULT failure) {
  device_->commitFailure = failure;
}

}  // namespace qv::hooks
