/*
 * Reads connectivity from the COM network list manager and turns its change events into raises of
 * a shared signal. The constructor goes from apartment to manager to connection point to sink and
 * stops quietly at the first step that fails; reach() still works if the manager was obtained by
 * then.
 */
#include "platform/windows/connectivity/connectivity_network_list.h"

#include <windows.h>

#include <netlistmgr.h>
#include <objbase.h>
#include <ocidl.h>

#include <utility>

#include "platform/windows/com_object.h"
#include "platform/windows/com_ptr.h"

namespace qv::platform {
namespace {

// Lives as long as the manager keeps it, which may be past the source: it holds the signal
// weakly.
class Sink final : public com::ComObject<INetworkListManagerEvents, IID_INetworkListManagerEvents> {
 public:
  explicit Sink(std::weak_ptr<ChangeSignal> signal) : signal_(std::move(signal)) {}
  HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY) override {
    if (auto signal = signal_.lock()) signal->raise();
    return S_OK;
  }

 private:
  ~Sink() override = default;

  std::weak_ptr<ChangeSignal> signal_;
};

}  // namespace

struct NetworkList::Com {
  bool apartment = false;
  com::ComPtr<INetworkListManager> manager;
  com::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;

  // The pointers are reset by hand because members are destroyed only after this body, and thus
  // after CoUninitialize, when releasing them would be too late.
  ~Com() {
    if (point) point->Unadvise(cookie);
    point.reset();
    manager.reset();
    if (apartment) ::CoUninitialize();
  }
};

NetworkList::NetworkList(std::weak_ptr<ChangeSignal> signal) : com_(std::make_unique<Com>()) {
  // A thread that already joined this apartment gives S_FALSE, which also counts as success and
  // also needs its CoUninitialize.
  com_->apartment = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  if (!com_->apartment) return;
  if (FAILED(::CoCreateInstance(__uuidof(NetworkListManager), nullptr, CLSCTX_ALL,
                                __uuidof(INetworkListManager), com_->manager.putVoid()))) {
    return;
  }
  com::ComPtr<IConnectionPointContainer> container;
  if (FAILED(com_->manager->QueryInterface(__uuidof(IConnectionPointContainer),
                                           container.putVoid()))) {
    return;
  }
  com::ComPtr<IConnectionPoint> point;
  if (FAILED(container->FindConnectionPoint(__uuidof(INetworkListManagerEvents), point.put()))) {
    return;
  }
  auto* sink = new Sink(std::move(signal));
  // The point is kept only once Advise succeeds, so a non-empty point means the cookie is valid
  // for Unadvise.
  if (SUCCEEDED(point->Advise(sink, &com_->cookie))) com_->point = std::move(point);
  // Gives up the reference the sink was created with; if Advise failed and kept none, this deletes
  // the sink.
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
