/*
 * Checks which top-level navigations load in the view, go outside or are cancelled, one table row
 * for each request and its route.
 */
#include "browser_plugin/common/top_navigation_rule.h"

#include <gtest/gtest.h>

namespace qv::browser_plugin {
namespace {

TEST(TopNavigationRule, OnlyTheServicesOwnAddressesLoadAndOnlyTheUserSendsOneOutside) {
  using R = TopNavigationRoute;
  struct Case {
    // After the address come three flags: whether it is the service's own, whether a server
    // redirected to it, and whether the user caused it. An outside address goes external only with
    // the flags false, false, true, and even then only if it is a well-formed web address.
    TopNavigationRequest request;
    R route;
  } cases[] = {
      {{"https://q.example/a", true, false, false}, R::load},
      {{"https://q.example/a", true, true, false}, R::load},  // a redirect within the service
      {{"about:blank", true, false, false}, R::load},
      {{"https://outside.example/", false, false, true}, R::external},
      {{"http://outside.example:8080/x?y", false, false, true}, R::external},
      {{"https://outside.example/", false, false, false}, R::cancelled},  // a script's own
      {{"https://outside.example/", false, true, true}, R::cancelled},    // a server's redirect
      {{"data:text/html,hi", false, false, true}, R::cancelled},
      {{"file:///etc/passwd", false, false, true}, R::cancelled},
      {{"javascript:alert(1)", false, false, true}, R::cancelled},
      {{"https://user@outside.example/", false, false, true}, R::cancelled},
      {{"not an address", false, false, true}, R::cancelled},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decideTopNavigation(c.request), c.route) << c.request.url;
  }
}

}  // namespace
}  // namespace qv::browser_plugin
