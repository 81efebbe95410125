/*
 * Decides where a page's request for a new window goes, from the popup policy, the address and the
 * user's activation. parseWebAddress() is the gate for each policy but allow: it accepts only
 * http(s) text in the engine's canonical form and refuses the rest instead of repairing it. The
 * functions keep no state, so spending an activation after an external route is left to the
 * caller.
 */
#include "browser_plugin/common/new_window_rule.h"

#include <cctype>

namespace qv::browser_plugin {
namespace {

bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// The engine writes hosts in lower case, IPv6 literals in brackets, ports as digits.
bool validHostAndPort(const std::string& authority, std::string& host) {
  std::string rest = authority;
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    // "[::]" is the shortest literal accepted, with its bracket at index 3; "[]" and "[:]" are
    // refused.
    if (close == std::string::npos || close < 3) return false;
    for (char c : rest.substr(1, close - 1)) {
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    }
    host = rest.substr(0, close + 1);
    rest.erase(0, close + 1);
  } else {
    auto colon = rest.find(':');
    host = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon);
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (char c : host) {
      if (!isHostCharacter(c)) return false;
    }
  }
  if (rest.empty()) return true;
  // What follows the host must be a colon and one to five digits; the size limit also keeps the
  // sum below from overflowing.
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return false;
  long port = 0;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

}  // namespace

std::optional<WebAddress> parseWebAddress(std::string_view url) {
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    // Spaces, control characters, non-ASCII bytes and backslashes do not occur in a canonical
    // address, and other parsers may read them differently.
    if (u <= 0x20 || u == 0x7f || u >= 0x80 || c == '\\') return std::nullopt;
  }
  auto sep = url.find("://");
  if (sep == std::string::npos) return std::nullopt;
  std::string scheme(url.substr(0, sep));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  auto start = sep + 3;
  auto end = url.find_first_of("/?#", start);
  std::string authority(url.substr(start, end == std::string::npos ? end : end - start));
  // Credentials in a new window's address only ever disguise where it leads.
  if (authority.find('@') != std::string::npos) return std::nullopt;
  std::string host;
  if (!validHostAndPort(authority, host)) return std::nullopt;
  return WebAddress{scheme, host};
}

NewWindowRoute decideNewWindow(protocol::PopupPolicy policy, const NewWindowRequest& request) {
  if (policy == protocol::PopupPolicy::allow) return NewWindowRoute::engineWindow;
  if (policy == protocol::PopupPolicy::deny || !parseWebAddress(request.url)) {
    return NewWindowRoute::dropped;
  }
  // Only sameView and desktop get this far, with an address that parsed.
  if (policy == protocol::PopupPolicy::sameView || request.ownAddress) {
    return NewWindowRoute::sameView;
  }
  // Both signs are needed: a gesture without a fresh activation, or the reverse, opens nothing.
  return request.userGesture && request.freshActivation ? NewWindowRoute::external
                                                         : NewWindowRoute::dropped;
}

}  // namespace qv::browser_plugin
