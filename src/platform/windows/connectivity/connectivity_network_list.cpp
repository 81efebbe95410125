#include "platform/windows/connectivity/connectivity_network_list.h"

#include <windows.h>

#include <netlistmgr.h>
#include <objbase.h>
#include <ocidl.h>

#include <atomic>
#include <utility>

namespace qv::platform {
namespace {

// Owns one reference to a COM object.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  ~ComRef() { reset(); }

  void reset() {
    if (ptr_) ptr_->Release();
    ptr_ = nullptr;
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For functions that hand out a reference.
  T** out() {
    reset();
    return &ptr_;
  }
  void** outAny() { return reinterpret_cast<void**>(out()); }

 private:
  T* ptr_ = nullptr;
};

// Lives as long as the manager keeps it, which may be past the source: it holds the signal
// weakly.
class Sink final : public INetworkListManagerEvents {
 public:
  explicit Sink(std::weak_ptr<ChangeSignal> signal) : signal_(std::move(signal)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(IUnknown)) ||
        IsEqualIID(iid, __uuidof(INetworkListManagerEvents))) {
      *out = static_cast<INetworkListManagerEvents*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY) override {
    if (auto signal = signal_.lock()) signal->raise();
    return S_OK;
  }

 private:
  ~Sink() = default;

  std::atomic<ULONG> refs_{1};
  std::weak_ptr<ChangeSignal> signal_;
};

}  // namespace

struct NetworkList::Com {
  bool apartment = false;
  ComRef<INetworkListManager> manager;
  ComRef<IConnectionPoint> point;
  DWORD cookie = 0;

  ~Com() {
    if (point) point->Unadvise(cookie);
    point.reset();
    manager.reset();
    if (apartment) ::CoUninitialize();
  }
};

NetworkList::NetworkList(std::weak_ptr<ChangeSignal> signal) : com_(std::make_unique<Com>()) {
  com_->apartment = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  if (!com_->apartment) return;
  if (FAILED(::CoCreateInstance(__uuidof(NetworkListManager), nullptr, CLSCTX_ALL,
                                __uuidof(INetworkListManager), com_->manager.outAny()))) {
    return;
  }
  ComRef<IConnectionPointContainer> container;
  if (FAILED(
          com_->manager->QueryInterface(__uuidof(IConnectionPointContainer), container.outAny()))) {
    return;
  }
  ComRef<IConnectionPoint> point;
  if (FAILED(container->FindConnectionPoint(__uuidof(INetworkListManagerEvents), point.out()))) {
    return;
  }
  auto* sink = new Sink(std::move(signal));
  if (SUCCEEDED(point->Advise(sink, &com_->cookie))) com_->point = std::move(point);
  sink->Release();
}

NetworkList::~NetworkList() = default;

NetworkReach NetworkList::reach() const {
  if (!com_->manager) return NetworkReach::unknown;
  NLM_CONNECTIVITY flags = NLM_CONNECTIVITY_DISCONNECTED;
  if (FAILED(com_->manager->GetConnectivity(&flags))) return NetworkReach::unknown;
  return networkReach(static_cast<std::uint32_t>(flags));
}

}  // namespace qv::platform
