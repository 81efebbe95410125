#pragma once

#include <functional>
#include <optional>
#include <string>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/common/new_window_rule.h"
#include "browser_plugin/common/page_prompts.h"
#include "protocol/wire_enums.h"

namespace qv::browser_plugin {

// The new windows of one page under the instance's popup policy (see the plugin's header for
// what each policy means). Under the desktop policy a foreign address needs a fresh user
// activation in the page, and each activation lets at most one address out.
class NewWindows {
 public:
  struct Hooks {
    // Loads an address in the page itself.
    std::function<void(const std::string& url)> navigate;
    // True for the addresses of the service (the shell's own hosts).
    std::function<bool(const std::string& url)> ownAddress;
  };

  NewWindows(ExternalOpener* opener, Hooks hooks);

  void setPolicy(protocol::PopupPolicy policy) { policy_ = policy; }
  protocol::PopupPolicy policy() const { return policy_; }
  // The engine's window for a request runs only under the allow policy; otherwise it is
  // closed before it loads anything.
  bool keepsWindows() const { return policy_ == protocol::PopupPolicy::allow; }

  // A click, touch or key press reached the page at `at`.
  void userActivated(runtime::TimePoint at);
  // A new document: the activation belonged to the one before.
  void documentChanged() { activation_.documentChanged(); }
  // The same activation lets a foreign address out of a navigation of the page.
  bool activationFresh(runtime::TimePoint now) const { return activation_.fresh(now); }
  void spendActivation() { activation_.spend(); }
  const std::optional<runtime::TimePoint>& activatedAt() const { return activation_.at(); }
  // Page.windowOpen of the page, at `now`.
  NewWindowRoute windowOpen(const json& params, runtime::TimePoint now);

 private:
  ExternalOpener* opener_;
  Hooks hooks_;
  protocol::PopupPolicy policy_ = protocol::kDefaultPopupPolicy;
  UserActivation activation_;
};

}  // namespace qv::browser_plugin
