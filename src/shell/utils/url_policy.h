#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qv::shell {

// The remote application's addresses, fixed by the build (QV_HOME_HOST), and the test
// of whether the browser may stay on a URL.
class UrlPolicy {
 public:
  static const std::string& homeHost();
  // "https://" + home host + "/".
  static const std::string& homeUrl();
  // The home host and "www." + home host.
  static const std::array<std::string, 2>& allowedHosts();

  // True for the about scheme, and for http and https on exactly an allowed host (host
  // compared in lower case; port, user information, path, query and fragment ignored).
  // Text that is not an RFC 3986 URI reference, and every relative reference, is refused.
  static bool isAllowed(std::string_view url);
};

}  // namespace qv::shell
