/*
 * Builds adapter lists in memory, linked as Windows links them, and checks what decodeAdapters()
 * makes of them: order, state, description and whether an address is usable. AddressRow and
 * AdapterRow describe the input, AdapterList turns them into native structures, and
 * usableAfterDecoding() passes one address through the whole path. Decoded adapters are also fed
 * to adapterReport(). The last test queries the real system, so it can check only the form of the
 * report.
 */
#include "platform/windows/connectivity/connectivity_adapters.h"

#include <gtest/gtest.h>

// Before windows.h, which would otherwise pull in the old socket header.
#include <winsock2.h>
// Before the helper API, whose notification types need it.
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/runtime/errors.h"

namespace qv::platform {
namespace {

// The defaults describe an IPv4 address in the preferred state, so a case sets only what it is
// about. bytes must hold at least as many bytes as the family needs, because AdapterList copies 4
// or 16 without checking.
struct AddressRow {
  int family = AF_INET;
  std::vector<unsigned char> bytes;  // 4 or 16
  IP_DAD_STATE dad = IpDadStatePreferred;
  std::optional<int> length =
      std::nullopt;      // the socket address length Windows states; else the family's
  bool missing = false;  // no socket address at all
};

AddressRow v4(std::array<unsigned char, 4> b, IP_DAD_STATE dad = IpDadStatePreferred) {
  return {.family = AF_INET, .bytes = {b.begin(), b.end()}, .dad = dad};
}
// Fills up with zeros to 16 bytes and ends in 1: {0xfe, 0x80} becomes fe80::1, and an empty prefix
// becomes ::1, the loopback address.
AddressRow v6(std::vector<unsigned char> prefix, IP_DAD_STATE dad = IpDadStatePreferred) {
  prefix.resize(16, 0);
  prefix[15] = 1;
  return {.family = AF_INET6, .bytes = std::move(prefix), .dad = dad};
}

// The description is passed on as a pointer and not copied, so its text must outlive the
// AdapterList built from the row.
struct AdapterRow {
  IFTYPE ifType = IF_TYPE_ETHERNET_CSMACD;
  IF_OPER_STATUS oper = IfOperStatusUp;
  const wchar_t* description = L"adapter";
  std::vector<AddressRow> addresses;
  TUNNEL_TYPE tunnel = TUNNEL_TYPE_NONE;
};

// Lays out adapters the way GetAdaptersAddresses links them; the storage stays put.
class AdapterList {
 public:
  explicit AdapterList(const std::vector<AdapterRow>& rows) {
    IP_ADAPTER_ADDRESSES* previous = nullptr;
    for (const auto& row : rows) {
      auto& a = adapters_.emplace_back();
      // Zeroing leaves Next and FirstUnicastAddress null, which is what ends each list; only the
      // fields under test are then set.
      std::memset(&a, 0, sizeof a);
      a.IfType = row.ifType;
      a.OperStatus = row.oper;
      a.TunnelType = row.tunnel;
      a.Description = const_cast<wchar_t*>(row.description);
      // Null until an address has been linked, which decides whether the next one hangs from the
      // adapter or from the address before it.
      IP_ADAPTER_UNICAST_ADDRESS* previousAddress = nullptr;
      for (const auto& address : row.addresses) {
        auto& u = unicasts_.emplace_back();
        std::memset(&u, 0, sizeof u);
        u.DadState = address.dad;
        // A missing address keeps its list entry, but with a null socket address pointer and a
        // length of zero.
        if (!address.missing) {
          // The storage has full size whatever length a case states, so a short length is wrong
          // only in what it claims.
          auto& storage = sockaddrs_.emplace_back();
          std::memset(&storage, 0, sizeof storage);
          storage.ss_family = static_cast<ADDRESS_FAMILY>(address.family);
          // Other families keep the plain sockaddr size, and their address bytes are not copied.
          int own = sizeof(sockaddr);
          if (address.family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&storage);
            std::memcpy(&in->sin_addr, address.bytes.data(), 4);
            own = sizeof(sockaddr_in);
          } else if (address.family == AF_INET6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            std::memcpy(&in6->sin6_addr, address.bytes.data(), 16);
            own = sizeof(sockaddr_in6);
          }
          u.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&storage);
          u.Address.iSockaddrLength = address.length.value_or(own);
        }
        (previousAddress ? previousAddress->Next : a.FirstUnicastAddress) = &u;
        previousAddress = &u;
      }
      if (previous) previous->Next = &a;
      previous = &a;
    }
  }
  const IP_ADAPTER_ADDRESSES* first() const { return adapters_.empty() ? nullptr : &adapters_[0]; }
  // Writable access, so that a test can bend the links after building; the index follows the order
  // of the rows.
  IP_ADAPTER_ADDRESSES& adapter(std::size_t i) { return adapters_[i]; }

 private:
  // Deques, because adding at the end leaves existing elements in place. A vector could move them
  // and break the links already stored.
  std::deque<IP_ADAPTER_ADDRESSES> adapters_;
  std::deque<IP_ADAPTER_UNICAST_ADDRESS> unicasts_;
  std::deque<sockaddr_storage> sockaddrs_;
};

bool usableAfterDecoding(const AddressRow& address) {
  // The adapter is an Ethernet one that is up, so the address is the only thing that varies
  // between cases.
  const AdapterList list({{IF_TYPE_ETHERNET_CSMACD, IfOperStatusUp, L"x", {address}}});
  return decodeAdapters(list.first()).at(0).usableAddress;
}

struct AddressCase {
  const char* name;
  AddressRow address;
  bool usable;
};

TEST(WindowsAdapterDecode, AddressTable) {
  // Takes the row by value, so each case changes its own copy.
  auto withLength = [](AddressRow a, int length) {
    a.length = length;
    return a;
  };
  auto withFamily = [](AddressRow a, int family) {
    a.family = family;
    return a;
  };
  AddressRow missing = v4({10, 0, 0, 2});
  missing.missing = true;
  // Preferred and deprecated addresses count; other states do not. Link-local IPv6 is fe80::/10,
  // so only the top two bits of the second byte matter: 0xbf (10111111) is still inside, 0xc0
  // (11000000) is outside. A stated length below the family's structure makes the address
  // unusable, and a longer one is accepted.
  const std::vector<AddressCase> cases = {
      {"public IPv4", v4({203, 0, 113, 7}), true},
      {"private IPv4", v4({192, 168, 1, 20}), true},
      {"carrier-grade NAT", v4({100, 64, 0, 9}), true},
      {"self-assigned IPv4", v4({169, 254, 12, 3}), false},
      {"169.253 is not self-assigned", v4({169, 253, 12, 3}), true},
      {"loopback IPv4", v4({127, 0, 0, 1}), false},
      {"unspecified IPv4", v4({0, 0, 0, 0}), false},
      {"tentative", v4({10, 0, 0, 2}, IpDadStateTentative), false},
      {"duplicate", v4({10, 0, 0, 2}, IpDadStateDuplicate), false},
      {"invalid", v4({10, 0, 0, 2}, IpDadStateInvalid), false},
      {"deprecated", v4({10, 0, 0, 2}, IpDadStateDeprecated), true},
      {"unknown state", v4({10, 0, 0, 2}, static_cast<IP_DAD_STATE>(77)), false},
      {"global IPv6", v6({0x20, 0x01, 0x0d, 0xb8}), true},
      {"unique local IPv6", v6({0xfd, 0x12}), true},
      {"link-local IPv6", v6({0xfe, 0x80}), false},
      {"link-local IPv6, top of the range", v6({0xfe, 0xbf}), false},
      {"site-local IPv6 leaves the link", v6({0xfe, 0xc0}), true},
      {"loopback IPv6", v6({}), false},
      {"unspecified IPv6", {.family = AF_INET6, .bytes = std::vector<unsigned char>(16, 0)}, false},
      {"tentative IPv6", v6({0x20, 0x01}, IpDadStateTentative), false},
      {"no socket address", missing, false},
      {"zero length", withLength(v4({10, 0, 0, 2}), 0), false},
      {"negative length", withLength(v4({10, 0, 0, 2}), -5), false},
      {"IPv4 one byte short", withLength(v4({10, 0, 0, 2}), sizeof(sockaddr_in) - 1), false},
      {"IPv6 in an IPv4 length", withLength(v6({0x20, 0x01}), sizeof(sockaddr_in)), false},
      {"IPv6 one byte short", withLength(v6({0x20, 0x01}), sizeof(sockaddr_in6) - 1), false},
      {"longer than needed", withLength(v4({10, 0, 0, 2}), sizeof(sockaddr_storage)), true},
      {"unknown family", withFamily(v4({10, 0, 0, 2}), AF_IPX), false},
      {"unspecified family", withFamily(v4({10, 0, 0, 2}), AF_UNSPEC), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(usableAfterDecoding(c.address), c.usable);
  }
}

TEST(WindowsAdapterDecode, AdaptersInListOrderWithTheirFacts) {
  // The LAN adapter has two self-assigned addresses before a global one, so the search must go on
  // past the first. A null description must come out as empty text, and an unknown state code as
  // down.
  const AdapterList list({
      {IF_TYPE_SOFTWARE_LOOPBACK, IfOperStatusUp, L"Loopback", {v4({127, 0, 0, 1})}},
      {IF_TYPE_IEEE80211, IfOperStatusDormant, nullptr, {v4({10, 0, 0, 5})}},
      {IF_TYPE_ETHERNET_CSMACD,
       IfOperStatusUp,
       L"LAN",
       {v6({0xfe, 0x80}), v4({169, 254, 1, 1}), v6({0x20, 0x01})}},
      {IF_TYPE_TUNNEL, IfOperStatusUp, L"Teredo", {}, TUNNEL_TYPE_TEREDO},
      {4242, static_cast<IF_OPER_STATUS>(99), L"", {v4({10, 1, 1, 1})}},
      {IF_TYPE_PPP, IfOperStatusLowerLayerDown, L"VPN", {}},
  });
  const auto adapters = decodeAdapters(list.first());
  ASSERT_EQ(adapters.size(), 6u);
  const std::vector<std::uint32_t> types = {IF_TYPE_SOFTWARE_LOOPBACK,
                                            IF_TYPE_IEEE80211,
                                            IF_TYPE_ETHERNET_CSMACD,
                                            IF_TYPE_TUNNEL,
                                            4242,
                                            IF_TYPE_PPP};
  const std::vector<AdapterState> states = {AdapterState::up,   AdapterState::down,
                                            AdapterState::up,   AdapterState::up,
                                            AdapterState::down, AdapterState::down};
  // Usability is independent of state: the second and fifth adapters are down, yet their addresses
  // count.
  const std::vector<bool> usable = {false, true, true, false, true, false};
  const std::vector<std::wstring> descriptions = {L"Loopback", L"", L"LAN", L"Teredo", L"", L"VPN"};
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(adapters[i].ifType, types[i]);
    EXPECT_EQ(adapters[i].state, states[i]);
    EXPECT_EQ(adapters[i].usableAddress, usable[i]);
    EXPECT_EQ(adapters[i].description, descriptions[i]);
  }
  EXPECT_EQ(adapters[3].tunnelType, static_cast<std::uint32_t>(TUNNEL_TYPE_TEREDO));
  // Of the six, only the LAN adapter is both up and has a usable address, so Ethernet is the only
  // kind reported.
  EXPECT_EQ(adapterReport(adapters, NetworkReach::unknown),
            (ConnectivityReport{ConnectivityKind::ethernet}));
}

TEST(WindowsAdapterDecode, EmptyList) {
  // A null head is an empty list, not an error.
  EXPECT_TRUE(decodeAdapters(nullptr).empty());
}

TEST(WindowsAdapterDecode, OverlongDescriptionIsCut) {
  // The description is cut at 512 characters, so reading stops inside the 600 stored ones even
  // though no terminator follows.
  std::vector<wchar_t> text(600, L'v');  // no terminator within the storage
  AdapterList list({{IF_TYPE_ETHERNET_CSMACD, IfOperStatusUp, text.data(), {}}});
  const auto adapters = decodeAdapters(list.first());
  EXPECT_EQ(adapters.at(0).description, std::wstring(512, L'v'));
}

TEST(WindowsAdapterDecode, ListsThatDoNotEndAreRefused) {
  AdapterList adapters({{}, {}});
  // The second adapter points back to the first, so a walk that waits for null would never finish.
  adapters.adapter(1).Next = &adapters.adapter(0);
  EXPECT_THROW(decodeAdapters(adapters.first()), Error);

  // Both addresses are self-assigned, so a decoder that stops at the first usable address still
  // has to follow the ring.
  AdapterList addresses({{IF_TYPE_ETHERNET_CSMACD,
                          IfOperStatusUp,
                          L"x",
                          {v4({169, 254, 0, 1}), v4({169, 254, 0, 2})}}});
  auto* firstAddress = addresses.adapter(0).FirstUnicastAddress;
  firstAddress->Next->Next = firstAddress;
  EXPECT_THROW(decodeAdapters(addresses.first()), Error);
}

TEST(WindowsAdapterQuery, ReadsWhatTheSystemHas) {
  // Whatever adapters the system has, their report is well formed.
  const auto adapters = queryAdapters();
  const auto report = adapterReport(adapters, NetworkReach::unknown);
  // Even a system without a usable adapter must give at least one kind.
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(std::is_sorted(report.begin(), report.end()));
}

}  // namespace
}  // namespace qv::platform
