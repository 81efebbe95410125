#include "browser_plugin/common/web_error_status.h"

namespace qv::browser_plugin {

WebErrorStatus webErrorStatusFromNumber(std::int64_t number) {
  // Must name the last enumerator: 18 converts, while 19 and -1 become unknown.
  constexpr auto kLast =
      static_cast<std::int64_t>(WebErrorStatus::validProxyAuthenticationRequired);
  if (number < 0 || number > kLast) return WebErrorStatus::unknown;
  return static_cast<WebErrorStatus>(number);
}

}  // namespace qv::browser_plugin
