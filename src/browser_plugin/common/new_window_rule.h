#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/wire_enums.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// The scheme and host of an http(s) address in the engine's canonical form; absent for any
// other scheme and for text that does not parse as one.
struct WebAddress {
  std::string scheme;
  std::string host;
};
std::optional<WebAddress> parseWebAddress(std::string_view url);

// Where a page's request for a new window goes.
enum class NewWindowRoute {
  engineWindow,  // the engine opens it in a window of its own
  sameView,      // the address loads in the requesting view
  external,      // the desktop's default browser opens the address
  dropped,       // nothing opens
};

struct NewWindowRequest {
  std::string_view url;
  // The engine says a user gesture made the request; a page's script can fake a gesture to
  // some engines, so alone it lets nothing out.
  bool userGesture = false;
  // A click, touch or key press the plugin passed to the page is fresh and let nothing out.
  bool freshActivation = false;
  // The address is one of the service's own hosts.
  bool ownAddress = false;
};

// The popup policy's one meaning on every platform:
//   allow:    the engine's own window;
//   desktop:  an own http(s) address loads in the view; a foreign one goes to the default
//             browser after a fresh user activation the engine confirms as a gesture;
//   sameView: any http(s) address loads in the view;
//   deny, and everything else (other schemes, addresses that do not parse): dropped.
NewWindowRoute decideNewWindow(protocol::PopupPolicy policy, const NewWindowRequest& request);

// The user's last activation of a page: each one lets at most one address out, within its
// lifetime and its document.
class UserActivation {
 public:
  // How long a click or key press lets the page open a window outside.
  static constexpr runtime::Duration kLifetime = std::chrono::seconds(5);

  void activated(runtime::TimePoint at) { at_ = at; }
  // A new document: the activation belonged to the one before.
  void documentChanged() { at_.reset(); }
  bool fresh(runtime::TimePoint now) const { return at_ && now >= *at_ && now - *at_ <= kLifetime; }
  void spend() { at_.reset(); }
  // When the user last activated the page, while it counts.
  const std::optional<runtime::TimePoint>& at() const { return at_; }

 private:
  std::optional<runtime::TimePoint> at_;
};

}  // namespace qv::browser_plugin
