/*
 * Watches the network on a thread of its own and reports the connection kinds when they change.
 * The first call to changes() creates the Monitor, whose thread registers for interface, address
 * and network list notifications, which raise one shared signal. The thread then loops: it reads
 * the adapters and the reach, delivers a report if there is a new one, and waits. A second signal
 * ends the loop, and an exception on the thread ends the watching and is passed to the outlet's
 * fail function.
 */
#include "platform/windows/connectivity/connectivity_windows.h"

// Before windows.h, which would otherwise pull in the old socket header.
#include <winsock2.h>
// Before the helper API, whose notification types need it.
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <netioapi.h>
#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/windows/connectivity/connectivity_adapters.h"
#include "platform/windows/connectivity/connectivity_kinds.h"
#include "platform/windows/connectivity/connectivity_network_list.h"
#include "platform/windows/connectivity/connectivity_signal.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform {
namespace {

std::string systemMessage(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

// One registration for interface or address notifications, which Windows calls on a thread of
// its own. Cancelling waits for a running callback, so the context outlives every call.
class MibNotification {
 public:
  enum class Topic { interfaces, addresses };

  MibNotification(Topic topic, std::weak_ptr<ChangeSignal> signal)
      : context_(std::make_unique<std::weak_ptr<ChangeSignal>>(std::move(signal))) {
    // FALSE asks for no initial callback, since watch() takes the first reading itself.
    const DWORD result =
        topic == Topic::interfaces
            ? ::NotifyIpInterfaceChange(AF_UNSPEC, &onInterface, context_.get(), FALSE, &handle_)
            : ::NotifyUnicastIpAddressChange(AF_UNSPEC, &onAddress, context_.get(), FALSE,
                                             &handle_);
    if (result != NO_ERROR) {
      throw Error(std::string(topic == Topic::interfaces ? "interface" : "address") +
                  " notifications: " + systemMessage(result));
    }
  }
  ~MibNotification() {
    // Wine hands out no handle: it never calls back.
    if (handle_ != nullptr) ::CancelMibChangeNotify2(handle_);
  }
  MibNotification(const MibNotification&) = delete;
  MibNotification& operator=(const MibNotification&) = delete;

 private:
  static void raise(void* context) {
    if (auto signal = static_cast<std::weak_ptr<ChangeSignal>*>(context)->lock()) signal->raise();
  }
  static void WINAPI onInterface(void* context, MIB_IPINTERFACE_ROW*, MIB_NOTIFICATION_TYPE) {
    raise(context);
  }
  static void WINAPI onAddress(void* context, MIB_UNICASTIPADDRESS_ROW*, MIB_NOTIFICATION_TYPE) {
    raise(context);
  }

  std::unique_ptr<std::weak_ptr<ChangeSignal>> context_;
  HANDLE handle_ = nullptr;
};

}  // namespace

class WindowsConnectivitySource::Monitor {
 public:
  using Deliver = ConnectivityOutlet::Deliver;
  using Fail = ConnectivityOutlet::Fail;

  Monitor(Deliver deliver, Fail fail)
      : deliver_(std::move(deliver)), fail_(std::move(fail)), thread_([this] { run(); }) {}

  // The stop event stays set until a wait consumes it, so a raise while the thread is still
  // reading adapters is not lost; the thread stops at its next wait.
  ~Monitor() {
    stop_.raise();
    thread_.join();
  }
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

 private:
  void run() {
    // An exception that left the thread function would terminate the program, so it becomes a
    // failure message here.
    try {
      watch();
    } catch (const std::exception& e) {
      fail_(e.what());
    }
  }

  void watch() {
    // Declared before the registrations and so destroyed after them; they hold it only weakly.
    auto changed = std::make_shared<ChangeSignal>();
    // Registered before the first reading, so no change slips between the two.
    MibNotification interfaces(MibNotification::Topic::interfaces, changed);
    MibNotification addresses(MibNotification::Topic::addresses, changed);
    // Created here rather than in the constructor because it joins the calling thread to a COM
    // apartment and must be destroyed on that same thread.
    NetworkList networkList(changed);
    AdapterReporter reporter;
    for (;;) {
      // A change during the reading leaves the event set, so the next wait returns at once and the
      // adapters are read again.
      if (auto report = reporter.next(queryAdapters(), networkList.reach())) {
        deliver_(std::move(*report));
      }
      const HANDLE handles[] = {stop_.handle(), changed->handle()};
      const DWORD woke = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
      // When both events are set, the wait returns the lower index, so stopping wins over a
      // pending change.
      if (woke == WAIT_OBJECT_0) return;
      if (woke != WAIT_OBJECT_0 + 1) throw Error("wait: " + systemMessage(::GetLastError()));
    }
  }

  Deliver deliver_;
  Fail fail_;
  ChangeSignal stop_;
  std::thread thread_;  // last: starts once everything above exists
};

WindowsConnectivitySource::WindowsConnectivitySource(runtime::EventLoop& loop) : outlet_(loop) {}

WindowsConnectivitySource::~WindowsConnectivitySource() = default;

runtime::Stream<std::vector<ConnectivityKind>> WindowsConnectivitySource::changes() {
  if (started_) return outlet_.stream();
  // Set before the attempt, so a failed start is not repeated; later calls only return the stream.
  started_ = true;
  try {
    monitor_ = std::make_unique<Monitor>(outlet_.deliver(), outlet_.fail());
  } catch (const std::exception& e) {
    outlet_.fail()(e.what());
  }
  return outlet_.stream();
}

}  // namespace qv::platform
