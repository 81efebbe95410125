#include "shell/utils/url_policy.h"

#include <boost/url/parse.hpp>

#include <algorithm>

#ifndef QV_HOME_HOST
#error "QV_HOME_HOST must name the service's host"
#endif

namespace qv::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return out;
}

// Boost.URL reads any run of digits as a port; an address's port is a number from 1 to 65535
// (leading zeros allowed, as browsers read them). An empty port means the scheme's own.
bool portInRange(std::string_view port) {
  unsigned long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    if (value > 65535) return false;
  }
  return port.empty() || value >= 1;
}

}  // namespace

const std::string& UrlPolicy::homeHost() {
  static const std::string host = QV_HOME_HOST;
  return host;
}

const std::string& UrlPolicy::homeUrl() {
  static const std::string url = "https://" + homeHost() + "/";
  return url;
}

const std::array<std::string, 2>& UrlPolicy::allowedHosts() {
  static const std::array<std::string, 2> hosts = {homeHost(), "www." + homeHost()};
  return hosts;
}

bool UrlPolicy::isAllowed(std::string_view url) {
  const auto parsed = boost::urls::parse_uri_reference(url);
  if (!parsed) return false;
  const auto& uri = *parsed;
  // After an authority the path is empty or starts with "/" (RFC 3986 3.3). Boost.URL 1.81
  // lets a port with other characters than digits end early and reads the rest as a path
  // ("host:80a/" as port 80 and path "a/"): such text is no URI.
  const auto path = uri.encoded_path();
  if (uri.has_authority() && !path.empty() && path.front() != '/') return false;
  if (!uri.has_scheme()) return false;
  const auto scheme = lower(uri.scheme());
  if (scheme == "about") return true;
  if (scheme != "https" && scheme != "http") return false;
  // A bracketed literal is an address, never a host name, even when its text matches. The
  // host is compared as written: a percent-encoded name is not an allowed host.
  const auto kind = uri.host_type();
  if (kind == boost::urls::host_type::ipv6 || kind == boost::urls::host_type::ipvfuture)
    return false;
  if (!uri.has_authority()) return false;
  if (uri.has_port() && !portInRange(uri.port())) return false;
  const auto host = lower(uri.encoded_host());
  const auto& allowed = allowedHosts();
  return std::find(allowed.begin(), allowed.end(), host) != allowed.end();
}

}  // namespace qv::shell
