#pragma once

// Decoding of the routing-netlink messages the connectivity monitor listens to. The input is
// treated as untrusted: every length is checked and a malformed message is skipped whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace qv::platform::rtnl {

enum class Change { added, removed };

struct LinkUpdate {
  Change change = Change::added;
  int index = 0;
  std::string name;
  unsigned flags = 0;      // IFF_*
  std::uint16_t type = 0;  // ARPHRD_*
  std::string kind;        // IFLA_INFO_KIND of virtual links ("veth", "tun", "wireguard")
};

struct AddressUpdate {
  Change change = Change::added;
  int index = 0;
  std::uint8_t family = 0;
  std::uint8_t prefixLength = 0;
  std::uint8_t scope = 0;             // RT_SCOPE_*
  std::uint32_t flags = 0;            // IFA_F_*
  std::vector<std::uint8_t> local;    // IFA_LOCAL
  std::vector<std::uint8_t> address;  // IFA_ADDRESS (the peer on point-to-point links)
};

// The end of a dump that this socket asked for.
struct DumpDone {
  std::uint32_t sequence = 0;
};

// A request of this socket that the kernel refused (errno value, positive).
struct RequestFailed {
  std::uint32_t sequence = 0;
  int error = 0;
};

using Event = std::variant<LinkUpdate, AddressUpdate, DumpDone, RequestFailed>;

struct Decoded {
  std::vector<Event> events;
  std::size_t malformed = 0;     // messages skipped because they did not decode
  bool dumpInterrupted = false;  // the kernel marked a dump message as inconsistent
};

// Decodes one datagram (a sequence of netlink messages).
Decoded decode(std::span<const std::byte> datagram);

}  // namespace qv::platform::rtnl
