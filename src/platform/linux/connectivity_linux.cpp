#include "platform/linux/connectivity_linux.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "platform/linux/interface_table.h"
#include "platform/linux/rtnetlink.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform {
namespace {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::string failure(const char* what, int error) {
  return std::string("Cannot watch network connectivity: ") + what + ": " + std::strerror(error);
}

// Large enough for bursts of address changes; on overflow the monitor reads everything again.
constexpr int kReceiveBuffer = 1 << 20;
// The kernel never sends a datagram larger than this (dump chunks are at most 32 KiB).
constexpr std::size_t kDatagramBuffer = 64 * 1024;

}  // namespace

struct LinuxConnectivitySource::Outlet {
  runtime::StreamSource<std::vector<ConnectivityKind>> source;
};

class LinuxConnectivitySource::Monitor {
 public:
  using Deliver = std::function<void(Report)>;
  using Fail = std::function<void(std::string)>;

  Monitor(UniqueFd socket, UniqueFd wake, Deliver deliver, Fail fail)
      : socket_(std::move(socket)),
        wake_(std::move(wake)),
        deliver_(std::move(deliver)),
        fail_(std::move(fail)),
        table_([](std::string_view name) { return readSysfsFacts("/sys/class/net", name); }),
        thread_([this] { run(); }) {}

  ~Monitor() {
    const std::uint64_t one = 1;
    // Cannot fail short of a closed descriptor: the counter is far from overflowing.
    [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof one);
    thread_.join();
  }

 private:
  enum class Phase { idle, links, addresses };

  void run() {
    std::vector<std::byte> buffer(kDatagramBuffer);
    if (!startSync()) return;
    for (;;) {
      pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        fail_(failure("poll", errno));
        return;
      }
      if (fds[1].revents != 0) return;
      if (!drain(buffer)) return;
      if (synced_) {
        if (auto report = filter_.next(table_.report())) deliver_(std::move(*report));
      }
    }
  }

  // Reads every waiting datagram; false when watching must end.
  bool drain(std::vector<std::byte>& buffer) {
    for (;;) {
      sockaddr_nl sender{};
      iovec io{buffer.data(), buffer.size()};
      msghdr message{};
      message.msg_name = &sender;
      message.msg_namelen = sizeof sender;
      message.msg_iov = &io;
      message.msg_iovlen = 1;
      const ssize_t n = ::recvmsg(socket_.get(), &message, MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        if (errno == EINTR) continue;
        if (errno == ENOBUFS) {
          if (!lostEvents()) return false;
          continue;
        }
        fail_(failure("recvmsg", errno));
        return false;
      }
      if (message.msg_flags & MSG_TRUNC) {
        if (!lostEvents()) return false;
        continue;
      }
      // Only the kernel speaks on this socket.
      if (message.msg_namelen != sizeof sender || sender.nl_pid != 0) continue;
      if (!handle(rtnl::decode(std::span(buffer.data(), static_cast<std::size_t>(n))))) {
        return false;
      }
    }
  }

  bool handle(const rtnl::Decoded& decoded) {
    if (decoded.dumpInterrupted && phase_ != Phase::idle) resyncWanted_ = true;
    for (const auto& event : decoded.events) {
      if (const auto* link = std::get_if<rtnl::LinkUpdate>(&event)) {
        table_.apply(*link);
      } else if (const auto* address = std::get_if<rtnl::AddressUpdate>(&event)) {
        table_.apply(*address);
      } else if (const auto* done = std::get_if<rtnl::DumpDone>(&event)) {
        if (phase_ == Phase::idle || done->sequence != sequence_) continue;
        if (resyncWanted_) {
          if (!startSync()) return false;
        } else if (phase_ == Phase::links) {
          phase_ = Phase::addresses;
          if (!request(RTM_GETADDR)) return false;
        } else {
          phase_ = Phase::idle;
          synced_ = true;
        }
      } else if (const auto* failed = std::get_if<rtnl::RequestFailed>(&event)) {
        if (phase_ == Phase::idle || failed->sequence != sequence_) continue;
        fail_(failure("reading the interfaces", failed->error));
        return false;
      }
    }
    return true;
  }

  // Notifications were dropped: the table can no longer be trusted, so read it all again.
  bool lostEvents() {
    synced_ = false;
    if (phase_ != Phase::idle) {
      // One dump at a time per socket: restart when the running one ends.
      resyncWanted_ = true;
      return true;
    }
    return startSync();
  }

  bool startSync() {
    table_.clear();
    synced_ = false;
    resyncWanted_ = false;
    phase_ = Phase::links;
    return request(RTM_GETLINK);
  }

  bool request(std::uint16_t type) {
    struct {
      nlmsghdr header;
      union {
        ifinfomsg link;
        ifaddrmsg address;
      } body;
    } message{};
    message.header.nlmsg_len =
        type == RTM_GETLINK ? NLMSG_LENGTH(sizeof(ifinfomsg)) : NLMSG_LENGTH(sizeof(ifaddrmsg));
    message.header.nlmsg_type = type;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = ++sequence_;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    for (;;) {
      if (::sendto(socket_.get(), &message, message.header.nlmsg_len, 0,
                   reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) >= 0) {
        return true;
      }
      if (errno == EINTR) continue;
      fail_(failure("sendto", errno));
      return false;
    }
  }

  UniqueFd socket_;
  UniqueFd wake_;
  Deliver deliver_;
  Fail fail_;
  InterfaceTable table_;
  ReportFilter filter_;
  Phase phase_ = Phase::idle;
  std::uint32_t sequence_ = 0;
  bool synced_ = false;
  bool resyncWanted_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

LinuxConnectivitySource::LinuxConnectivitySource(runtime::EventLoop& loop)
    : loop_(loop), outlet_(std::make_shared<Outlet>()) {}

LinuxConnectivitySource::~LinuxConnectivitySource() {
  monitor_.reset();
  outlet_->source.close();
}

runtime::Stream<std::vector<ConnectivityKind>> LinuxConnectivitySource::changes() {
  if (!started_) {
    started_ = true;
    start();
  }
  return outlet_->source.stream();
}

void LinuxConnectivitySource::start() {
  std::weak_ptr<Outlet> outlet = outlet_;
  auto fail = [&loop = loop_, outlet](std::string message) {
    loop.postFromAnyThread([outlet, message = std::move(message)] {
      if (auto o = outlet.lock()) o->source.addError(Error(message));
    });
  };
  auto deliver = [&loop = loop_, outlet](Report report) {
    loop.postFromAnyThread([outlet, report = std::move(report)] {
      if (auto o = outlet.lock()) o->source.add(report);
    });
  };

  UniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
  if (!socket.valid()) return fail(failure("socket", errno));
  // Forcing past the system limit needs privileges; the plain request is the fallback.
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer,
                   sizeof kReceiveBuffer) != 0) {
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    return fail(failure("bind", errno));
  }
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) return fail(failure("eventfd", errno));
  try {
    monitor_ =
        std::make_unique<Monitor>(std::move(socket), std::move(wake), std::move(deliver), fail);
  } catch (const std::system_error& e) {
    fail(std::string("Cannot watch network connectivity: ") + e.what());
  }
}

}  // namespace qv::platform
