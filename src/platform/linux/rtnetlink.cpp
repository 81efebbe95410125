#include "platform/linux/rtnetlink.h"

// Before the kernel headers, which give way to it.
#include <net/if.h>

#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>

namespace qv::platform::rtnl {
namespace {

// Error numbers the kernel can send; anything beyond is not an error number.
constexpr int kMaxErrno = 4095;

constexpr std::size_t align4(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

// The buffer may come from anywhere (tests, fuzzing): read structures by copy, never by cast.
template <class T>
T read(std::span<const std::byte> bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof(T));
  return value;
}

struct Attribute {
  std::uint16_t type;
  std::span<const std::byte> payload;
};

// Splits an attribute block; nullopt when a length does not fit.
std::optional<std::vector<Attribute>> attributes(std::span<const std::byte> block) {
  std::vector<Attribute> out;
  while (!block.empty()) {
    if (block.size() < sizeof(rtattr)) return std::nullopt;
    const auto header = read<rtattr>(block);
    if (header.rta_len < sizeof(rtattr) || header.rta_len > block.size()) return std::nullopt;
    out.push_back({static_cast<std::uint16_t>(header.rta_type & NLA_TYPE_MASK),
                   block.subspan(sizeof(rtattr), header.rta_len - sizeof(rtattr))});
    block = block.subspan(std::min(align4(header.rta_len), block.size()));
  }
  return out;
}

// A NUL-terminated text of at most `limit` bytes including the NUL.
std::optional<std::string> text(std::span<const std::byte> payload, std::size_t limit) {
  const auto* begin = reinterpret_cast<const char*>(payload.data());
  const void* nul = std::memchr(begin, '\0', payload.size());
  if (nul == nullptr) return std::nullopt;
  const auto length = static_cast<std::size_t>(static_cast<const char*>(nul) - begin);
  if (length == 0 || length + 1 > limit) return std::nullopt;
  return std::string(begin, length);
}

// False when the message is malformed; `out` gets an event only for links it describes.
bool decodeLink(std::uint16_t type, std::span<const std::byte> payload, Decoded& out) {
  if (payload.size() < sizeof(ifinfomsg)) return false;
  const auto info = read<ifinfomsg>(payload);
  // Bridge port notes share the group; they describe a port, not the link itself.
  if (info.ifi_family != AF_UNSPEC) return true;
  if (info.ifi_index <= 0) return false;
  auto attrs = attributes(payload.subspan(std::min(align4(sizeof(ifinfomsg)), payload.size())));
  if (!attrs) return false;

  LinkUpdate link;
  link.change = type == RTM_NEWLINK ? Change::added : Change::removed;
  link.index = info.ifi_index;
  link.flags = info.ifi_flags;
  link.type = info.ifi_type;
  for (const auto& attr : *attrs) {
    if (attr.type == IFLA_IFNAME) {
      auto name = text(attr.payload, IFNAMSIZ);
      if (!name) return false;
      link.name = std::move(*name);
    } else if (attr.type == IFLA_LINKINFO) {
      auto nested = attributes(attr.payload);
      if (!nested) return false;
      for (const auto& inner : *nested) {
        if (inner.type != IFLA_INFO_KIND) continue;
        auto kind = text(inner.payload, 64);
        if (!kind) return false;
        link.kind = std::move(*kind);
      }
    }
  }
  if (link.change == Change::added && link.name.empty()) return false;
  out.events.emplace_back(std::move(link));
  return true;
}

bool decodeAddress(std::uint16_t type, std::span<const std::byte> payload, Decoded& out) {
  if (payload.size() < sizeof(ifaddrmsg)) return false;
  const auto info = read<ifaddrmsg>(payload);
  std::size_t width = 0;
  if (info.ifa_family == AF_INET) {
    width = 4;
  } else if (info.ifa_family == AF_INET6) {
    width = 16;
  } else {
    return true;  // not an address family that carries internet traffic
  }
  if (info.ifa_index == 0 || info.ifa_prefixlen > width * 8) return false;
  auto attrs = attributes(payload.subspan(std::min(align4(sizeof(ifaddrmsg)), payload.size())));
  if (!attrs) return false;

  AddressUpdate address;
  address.change = type == RTM_NEWADDR ? Change::added : Change::removed;
  address.index = static_cast<int>(info.ifa_index);
  address.family = info.ifa_family;
  address.prefixLength = info.ifa_prefixlen;
  address.scope = info.ifa_scope;
  address.flags = info.ifa_flags;
  const auto bytes = [](std::span<const std::byte> p) {
    const auto* u = reinterpret_cast<const std::uint8_t*>(p.data());
    return std::vector<std::uint8_t>(u, u + p.size());
  };
  for (const auto& attr : *attrs) {
    if (attr.type == IFA_LOCAL || attr.type == IFA_ADDRESS) {
      if (attr.payload.size() != width) return false;
      (attr.type == IFA_LOCAL ? address.local : address.address) = bytes(attr.payload);
    } else if (attr.type == IFA_FLAGS) {
      // The full flag word; the header only holds its low byte.
      if (attr.payload.size() != sizeof(std::uint32_t)) return false;
      address.flags = read<std::uint32_t>(attr.payload);
    }
  }
  if (address.local.empty() && address.address.empty()) return false;
  out.events.emplace_back(std::move(address));
  return true;
}

// False when the message is malformed.
bool decodeMessage(const nlmsghdr& header, std::span<const std::byte> payload, Decoded& out) {
  switch (header.nlmsg_type) {
    case NLMSG_DONE: {
      // Newer kernels append the dump's result; a negative one means the dump failed.
      int result = 0;
      if (payload.size() >= sizeof(int)) result = read<int>(payload);
      if (result >= 0) {
        out.events.emplace_back(DumpDone{header.nlmsg_seq});
        return true;
      }
      if (result < -kMaxErrno) return false;
      out.events.emplace_back(RequestFailed{header.nlmsg_seq, -result});
      return true;
    }
    case NLMSG_ERROR: {
      if (payload.size() < sizeof(int)) return false;
      const int result = read<int>(payload);
      if (result > 0 || result < -kMaxErrno) return false;
      if (result < 0) out.events.emplace_back(RequestFailed{header.nlmsg_seq, -result});
      return true;
    }
    case RTM_NEWLINK:
    case RTM_DELLINK:
      return decodeLink(header.nlmsg_type, payload, out);
    case RTM_NEWADDR:
    case RTM_DELADDR:
      return decodeAddress(header.nlmsg_type, payload, out);
    default:
      return true;  // NOOP, OVERRUN and kinds nobody asked for
  }
}

}  // namespace

Decoded decode(std::span<const std::byte> datagram) {
  Decoded out;
  while (!datagram.empty()) {
    if (datagram.size() < sizeof(nlmsghdr)) {
      ++out.malformed;
      break;
    }
    const auto header = read<nlmsghdr>(datagram);
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > datagram.size()) {
      // Without a trustworthy length the next message cannot be found.
      ++out.malformed;
      break;
    }
    if (header.nlmsg_flags & NLM_F_DUMP_INTR) out.dumpInterrupted = true;
    const auto payload = datagram.subspan(sizeof(nlmsghdr), header.nlmsg_len - sizeof(nlmsghdr));
    if (!decodeMessage(header, payload, out)) ++out.malformed;
    datagram = datagram.subspan(std::min(align4(header.nlmsg_len), datagram.size()));
  }
  return out;
}

}  // namespace qv::platform::rtnl
