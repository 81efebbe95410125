/*
 * Checks the three parts that decide where a page's new window goes. parseWebAddress accepts or
 * refuses an address, decideNewWindow turns a policy and a request into a route, and
 * UserActivation tells whether the user acted recently enough. The time is passed in, so no test
 * waits or reads a clock.
 */
#include "browser_plugin/common/new_window_rule.h"

#include <gtest/gtest.h>

namespace qv::browser_plugin {
namespace {

TEST(WebAddresses, OnlyWellFormedHttpAddressesParse) {
  const std::pair<const char*, const char*> good[] = {
      {"https://a.test/", "a.test"},           {"http://a.test", "a.test"},
      {"https://a.test:8443/x?y#z", "a.test"}, {"https://[::1]:8443/", "[::1]"},
      {"https://127.0.0.1/", "127.0.0.1"},
  };
  for (const auto& [url, host] : good) {
    auto address = parseWebAddress(url);
    // The next line reads through the result, so a failed parse has to end the test here.
    ASSERT_TRUE(address) << url;
    EXPECT_EQ(address->host, host) << url;
  }
  // These are refused, not repaired: an upper-case host is not lowered and a trailing newline is
  // not trimmed. Port 65536 is one past the largest.
  for (const char* url : {"",
                          "about:blank",
                          "javascript:alert(1)",
                          "ftp://a.test/",
                          "https:a.test",
                          "https://",
                          "https://:80/",
                          "https://a.test:/",
                          "https://a.test:1234567/",
                          "https://a.test:65536/",
                          "https://a.test:0/",
                          "https://a b/",
                          "https://u:p@a.test/",
                          "https://A.test/",
                          "https://a.test\\@b.test/",
                          "https://[]/",
                          "https://[::1/",
                          "https://.a.test/",
                          "https://a.test/\n",
                          "https://bücher.test/"}) {
    EXPECT_FALSE(parseWebAddress(url)) << url;
  }
}

TEST(NewWindowRule, EachPolicyRoutesEachRequestAsADesktopAppWould) {
  using protocol::PopupPolicy;
  using R = NewWindowRoute;
  const std::string own = "https://a.test/next";
  const std::string foreign = "https://outside.test/";
  struct Case {
    PopupPolicy policy;
    std::string url;
    // The three flags sit side by side with the same type, so a swapped pair still compiles; keep
    // their order the same here, in the rows and in the request built below.
    bool gesture, fresh, ownAddress;
    NewWindowRoute route;
  } cases[] = {
      // The engine's window, whatever the address.
      {PopupPolicy::allow, foreign, false, false, false, R::engineWindow},
      {PopupPolicy::allow, "about:blank", false, false, false, R::engineWindow},
      // Own hosts stay in the view, with or without a click.
      {PopupPolicy::desktop, own, false, false, true, R::sameView},
      // A foreign address needs both the engine's gesture and our own fresh activation.
      {PopupPolicy::desktop, foreign, true, true, false, R::external},
      {PopupPolicy::desktop, foreign, true, false, false, R::dropped},
      {PopupPolicy::desktop, foreign, false, true, false, R::dropped},
      // Other schemes go nowhere, even after a click, even when the host check says yes.
      {PopupPolicy::desktop, "javascript:alert(1)", true, true, true, R::dropped},
      {PopupPolicy::desktop, "https://user@outside.test/", true, true, false, R::dropped},
      {PopupPolicy::sameView, foreign, false, false, false, R::sameView},
      {PopupPolicy::sameView, "about:blank", false, false, false, R::dropped},
      {PopupPolicy::sameView, "", false, false, false, R::dropped},
      {PopupPolicy::deny, own, true, true, true, R::dropped},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decideNewWindow(c.policy, {c.url, c.gesture, c.fresh, c.ownAddress}), c.route)
        << protocol::wireNumber(c.policy) << " " << c.url << " gesture " << c.gesture
        << " fresh " << c.fresh;
  }
}

TEST(UserActivation, LastsItsLifetimeWithinOneDocumentAndIsSpentOnce) {
  // A fixed start, so the limits below are exact to the millisecond.
  const runtime::TimePoint t0{};
  UserActivation activation;
  EXPECT_FALSE(activation.fresh(t0));
  activation.activated(t0);
  // The end of the lifetime still counts as fresh; one millisecond later does not.
  EXPECT_TRUE(activation.fresh(t0 + UserActivation::kLifetime));
  EXPECT_FALSE(activation.fresh(t0 + UserActivation::kLifetime + std::chrono::milliseconds(1)));
  EXPECT_FALSE(activation.fresh(t0 - std::chrono::milliseconds(1))) << "a clock gone back";
  activation.spend();
  EXPECT_FALSE(activation.fresh(t0));
  // Activated again, so that the next false comes from the document change and not from the
  // spending above.
  activation.activated(t0);
  activation.documentChanged();
  EXPECT_FALSE(activation.fresh(t0));
}

}  // namespace
}  // namespace qv::browser_plugin
