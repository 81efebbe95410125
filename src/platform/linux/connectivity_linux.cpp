/*
 * Watches links and addresses over a netlink socket and passes the resulting reports to the
 * outlet. The first changes() opens the socket and an eventfd and hands both to a Monitor, whose
 * thread requests a dump, waits in poll() and feeds each datagram to the tracker. The tracker
 * answers with further requests to send and, once its table is complete, with reports. Reports and
 * failures leave through the outlet's callbacks, which post them to the loop.
 */
#include "platform/linux/connectivity_linux.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/linux/connectivity_tracker.h"
#include "platform/linux/rtnetlink.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform {
namespace {

// Owns one descriptor, with -1 for none. A move leaves -1 behind, so a descriptor is closed by its
// last owner only.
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

// The error number is an argument so that errno is read before the string work here can change it.
std::string failure(const char* what, int error) {
  return std::string(what) + ": " + std::system_category().message(error);
}

// Large enough for bursts of address changes; on overflow the monitor reads everything again.
constexpr int kReceiveBuffer = 1 << 20;
// The kernel never sends a datagram larger than this (dump chunks are at most 32 KiB).
constexpr std::size_t kDatagramBuffer = 64 * 1024;

}  // namespace

// Owns the watching thread. Once that thread runs, it alone uses the tracker, which therefore
// needs no lock; the destructor reaches it only through the eventfd.
class LinuxConnectivitySource::Monitor {
 public:
  using Deliver = ConnectivityOutlet::Deliver;
  using Fail = ConnectivityOutlet::Fail;

  Monitor(UniqueFd socket, UniqueFd wake, Deliver deliver, Fail fail)
      : socket_(std::move(socket)),
        wake_(std::move(wake)),
        deliver_(std::move(deliver)),
        fail_(std::move(fail)),
        tracker_([](std::string_view name) { return readSysfsFacts("/sys/class/net", name); }),
        thread_([this] { run(); }) {}

  // The write makes the eventfd readable, which wakes poll() and ends run(). The join comes before
  // the members are destroyed because the thread uses them; it also works when the thread has
  // already ended after a failure.
  ~Monitor() {
    const std::uint64_t one = 1;
    // Cannot fail short of a closed descriptor: the counter is far from overflowing.
    [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof one);
    thread_.join();
  }

 private:
  void run() {
    std::vector<std::byte> buffer(kDatagramBuffer);
    if (!send(tracker_.start())) return;
    for (;;) {
      pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        fail_(failure("poll", errno));
        return;
      }
      // Looked at before the socket, so a stop does not wait for queued datagrams to be read.
      if (fds[1].revents != 0) return;
      if (!drain(buffer)) return;
      // Asked only after the socket has been emptied, so a burst of changes read together gives
      // one report at most.
      if (auto report = tracker_.nextReport()) deliver_(std::move(*report));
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
      // MSG_DONTWAIT makes an empty socket return EAGAIN, which is how this loop ends normally and
      // goes back to poll().
      const ssize_t n = ::recvmsg(socket_.get(), &message, MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        if (errno == EINTR) continue;
        // ENOBUFS means that the receive buffer overflowed and messages were dropped. That is not
        // fatal: it is handled below like a truncated datagram, by reading everything again.
        if (errno != ENOBUFS) {
          fail_(failure("recvmsg", errno));
          return false;
        }
      }
      if (n < 0 || (message.msg_flags & MSG_TRUNC)) {
        // No request comes back while a dump is running; the loop then reads on, and the tracker
        // starts over when that dump ends.
        if (auto request = tracker_.lostEvents(); request && !send(*request)) return false;
        continue;
      }
      // Only the kernel speaks on this socket.
      if (message.msg_namelen != sizeof sender || sender.nl_pid != 0) continue;
      const auto outcome =
          tracker_.handle(rtnl::decode(std::span(buffer.data(), static_cast<std::size_t>(n))));
      if (outcome.failure) {
        fail_(failure("reading the interfaces", *outcome.failure));
        return false;
      }
      if (outcome.request && !send(*outcome.request)) return false;
    }
  }

  // Sends one dump request; on an error it reports the failure itself and returns false, so
  // callers just stop.
  bool send(const DumpRequest& dump) {
    struct {
      nlmsghdr header;
      union {
        ifinfomsg link;
        ifaddrmsg address;
      } body;
    } message{};
    // The length counts only the body this dump uses: 32 bytes for links, 24 for addresses. The
    // rest of the body stays zero, which is AF_UNSPEC, so addresses of every family are asked for.
    message.header.nlmsg_len = dump.type == RTM_GETLINK ? NLMSG_LENGTH(sizeof(ifinfomsg))
                                                        : NLMSG_LENGTH(sizeof(ifaddrmsg));
    message.header.nlmsg_type = dump.type;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = dump.sequence;
    // nl_pid stays 0, the kernel's own address.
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
  ConnectivityTracker tracker_;
  std::thread thread_;  // last: starts once everything above exists
};

LinuxConnectivitySource::LinuxConnectivitySource(runtime::EventLoop& loop) : outlet_(loop) {}

LinuxConnectivitySource::~LinuxConnectivitySource() = default;

runtime::Stream<std::vector<ConnectivityKind>> LinuxConnectivitySource::changes() {
  if (!started_) {
    // Set before start() and not cleared, so later calls return the stream without opening a
    // second socket, even when the first start failed.
    started_ = true;
    start();
  }
  return outlet_.stream();
}

void LinuxConnectivitySource::start() {
  const auto fail = outlet_.fail();

  UniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
  if (!socket.valid()) return fail(failure("socket", errno));
  // Forcing past the system limit needs privileges; the plain request is the fallback.
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer,
                   sizeof kReceiveBuffer) != 0) {
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  // Joining the groups before the first dump is requested means that a change made during the dump
  // still arrives as a notification.
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    return fail(failure("bind", errno));
  }
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) return fail(failure("eventfd", errno));
  // Starting the thread can throw std::system_error; the descriptors are closed on the way out,
  // and the error goes to the stream like the others.
  try {
    monitor_ =
        std::make_unique<Monitor>(std::move(socket), std::move(wake), outlet_.deliver(), fail);
  } catch (const std::system_error& e) {
    fail(e.what());
  }
}

}  // namespace qv::platform
