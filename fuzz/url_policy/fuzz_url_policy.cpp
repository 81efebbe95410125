// UrlPolicy::isAllowed on arbitrary text: it must never crash, and whenever it allows a
// URL that is not of the about scheme, a separate reading of the text must find http or
// https and exactly an allowed host.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/utils/url_policy.h"

namespace {

// Changes ASCII letters only and ignores the locale; bytes above 127 pass through as they are.
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Takes an unsigned char so that bytes from 128 up compare as large values, match no range and are
// refused. A percent sign counts by itself; the digits after it are not examined.
bool uriCharacter(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

void check(bool condition) {
  if (!condition) std::abort();
}

void recheckAllowed(std::string_view url) {
  check(std::all_of(url.begin(), url.end(), [](char c) { return uriCharacter(c); }));
  const auto colon = url.find(':');
  check(colon != std::string_view::npos);
  const auto scheme = lower(url.substr(0, colon));
  if (scheme == "about") return;
  check(scheme == "http" || scheme == "https");
  auto rest = url.substr(colon + 1);
  check(rest.starts_with("//"));
  rest.remove_prefix(2);
  const auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // The last @ ends the user part, so in "a@b@c" the host is "c".
  const auto at = authority.rfind('@');
  auto hostAndPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
  // A bracketed address has colons inside it, which the port search below would cut at.
  check(!hostAndPort.starts_with("["));
  const auto portColon = hostAndPort.find(':');
  const auto host = hostAndPort.substr(0, portColon);
  if (portColon != std::string_view::npos) {
    const auto port = hostAndPort.substr(portColon + 1);
    // An empty port, as in "host:", passes, since all_of holds for an empty range.
    check(std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }));
  }
  const auto& allowed = qv::shell::UrlPolicy::allowedHosts();
  check(std::find(allowed.begin(), allowed.end(), lower(host)) != allowed.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  if (qv::shell::UrlPolicy::isAllowed(url)) recheckAllowed(url);
  return 0;
}
