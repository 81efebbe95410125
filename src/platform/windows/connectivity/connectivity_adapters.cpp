#include "platform/windows/connectivity/connectivity_adapters.h"

// Before windows.h, which would otherwise pull in the old socket header.
#include <winsock2.h>
// Before the helper API, whose notification types need it.
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>

#include "toolkit/runtime/errors.h"

namespace qv::platform {
namespace {

// Far beyond any real computer; a longer list is taken as one that loops.
constexpr std::size_t kMaxEntries = 4096;

bool usableIpv4(const sockaddr* address, int length) {
  if (length < static_cast<int>(sizeof(sockaddr_in))) return false;
  sockaddr_in v4;
  std::memcpy(&v4, address, sizeof v4);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&v4.sin_addr);
  // Unspecified, loopback and self-assigned link-local addresses leave the link for nowhere.
  if (bytes[0] == 0 || bytes[0] == 127) return false;
  return !(bytes[0] == 169 && bytes[1] == 254);
}

bool usableIpv6(const sockaddr* address, int length) {
  if (length < static_cast<int>(sizeof(sockaddr_in6))) return false;
  sockaddr_in6 v6;
  std::memcpy(&v6, address, sizeof v6);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&v6.sin6_addr);
  static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr unsigned char kUnspecified[16] = {};
  if (std::memcmp(bytes, kLoopback, 16) == 0 || std::memcmp(bytes, kUnspecified, 16) == 0) {
    return false;
  }
  return !(bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80);
}

bool usable(const IP_ADAPTER_UNICAST_ADDRESS& unicast) {
  // A tentative or duplicate address carries no traffic; a deprecated one still does.
  if (unicast.DadState != IpDadStatePreferred && unicast.DadState != IpDadStateDeprecated) {
    return false;
  }
  const sockaddr* address = unicast.Address.lpSockaddr;
  if (address == nullptr || unicast.Address.iSockaddrLength < static_cast<int>(sizeof(sockaddr))) {
    return false;
  }
  switch (address->sa_family) {
    case AF_INET:
      return usableIpv4(address, unicast.Address.iSockaddrLength);
    case AF_INET6:
      return usableIpv6(address, unicast.Address.iSockaddrLength);
    default:
      return false;
  }
}

bool hasUsableAddress(const IP_ADAPTER_ADDRESSES& adapter) {
  std::size_t count = 0;
  for (auto* unicast = adapter.FirstUnicastAddress; unicast; unicast = unicast->Next) {
    if (++count > kMaxEntries) throw Error("Adapter list: an address list does not end");
    if (usable(*unicast)) return true;
  }
  return false;
}

std::wstring boundedText(const wchar_t* text) {
  if (text == nullptr) return {};
  // Descriptions are short; a longer run of characters is cut rather than trusted to end.
  constexpr std::size_t kMaxText = 512;
  std::size_t length = 0;
  while (length < kMaxText && text[length] != L'\0') ++length;
  return std::wstring(text, length);
}

}  // namespace

std::vector<AdapterFacts> decodeAdapters(const IP_ADAPTER_ADDRESSES* first) {
  std::vector<AdapterFacts> adapters;
  for (auto* adapter = first; adapter; adapter = adapter->Next) {
    if (adapters.size() == kMaxEntries) throw Error("Adapter list: the list does not end");
    AdapterFacts facts;
    facts.ifType = adapter->IfType;
    facts.tunnelType = static_cast<std::uint32_t>(adapter->TunnelType);
    facts.state = adapter->OperStatus == IfOperStatusUp ? AdapterState::up : AdapterState::down;
    facts.usableAddress = hasUsableAddress(*adapter);
    facts.description = boundedText(adapter->Description);
    adapters.push_back(std::move(facts));
  }
  return adapters;
}

std::vector<AdapterFacts> queryAdapters() {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                           GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
  ULONG size = 16 * 1024;
  // Adapters can appear between the call that sizes the buffer and the one that fills it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // IP_ADAPTER_ADDRESSES needs its own alignment, which a byte vector does not promise.
    std::vector<IP_ADAPTER_ADDRESSES> buffer(size / sizeof(IP_ADAPTER_ADDRESSES) + 1);
    size = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_ADDRESSES));
    const ULONG result = ::GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr, buffer.data(), &size);
    if (result == ERROR_SUCCESS) return decodeAdapters(buffer.data());
    if (result == ERROR_NO_DATA) return {};
    if (result != ERROR_BUFFER_OVERFLOW) {
      throw Error("Cannot read the network adapters: " +
                  std::system_category().message(static_cast<int>(result)));
    }
  }
  throw Error("Cannot read the network adapters: the list keeps growing");
}

}  // namespace qv::platform
