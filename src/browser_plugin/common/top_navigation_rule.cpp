/*
 * Own addresses load whatever the other flags say; a foreign one goes outside only if it parses,
 * is no redirect and has a fresh activation.
 */
#include "browser_plugin/common/top_navigation_rule.h"

#include "browser_plugin/common/new_window_rule.h"

namespace qv::browser_plugin {

TopNavigationRoute decideTopNavigation(const TopNavigationRequest& request) {
  if (request.ownAddress) return TopNavigationRoute::load;
  if (request.redirect || !request.freshActivation || !parseWebAddress(request.url)) {
    return TopNavigationRoute::cancelled;
  }
  return TopNavigationRoute::external;
}

}  // namespace qv::browser_plugin
