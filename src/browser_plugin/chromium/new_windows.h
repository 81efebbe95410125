#pragma once

#include <functional>
#include <optional>
#include <string>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/chromium/page_prompts.h"
#include "protocol/wire_enums.h"

namespace qv::browser_plugin {

// Where a page's request for a new window goes.
enum class NewWindowRoute { sameView, external, dropped };

// The scheme and host of an http(s) address in the engine's canonical form; absent for any
// other scheme and for text that does not parse as one.
struct WebAddress {
  std::string scheme;
  std::string host;
};
std::optional<WebAddress> parseWebAddress(const std::string& url);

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

  // How long a click or key press lets the page open a window outside.
  static constexpr runtime::Duration kActivationLifetime = std::chrono::seconds(5);

  NewWindows(ExternalOpener* opener, Hooks hooks);

  void setPolicy(protocol::PopupPolicy policy) { policy_ = policy; }
  protocol::PopupPolicy policy() const { return policy_; }
  // The engine's window for a request runs only under the allow policy; otherwise it is
  // closed before it loads anything.
  bool keepsWindows() const { return policy_ == protocol::PopupPolicy::allow; }

  // A click, touch or key press reached the page at `at`.
  void userActivated(runtime::TimePoint at);
  // A new document: the activation belonged to the one before.
  void documentChanged() { activation_.reset(); }
  // Page.windowOpen of the page, at `now`.
  NewWindowRoute windowOpen(const json& params, runtime::TimePoint now);

 private:
  ExternalOpener* opener_;
  Hooks hooks_;
  protocol::PopupPolicy policy_ = protocol::kDefaultPopupPolicy;
  std::optional<runtime::TimePoint> activation_;
};

}  // namespace qv::browser_plugin
