#pragma once

#include <string_view>

namespace qv::browser_plugin {

// Where a navigation of the view's main frame goes, decided before the engine sends it.
enum class TopNavigationRoute {
  load,       // the view loads it
  external,   // the desktop's default browser opens it; the view stays where it was
  cancelled,  // nothing loads; the view stays where it was
};

struct TopNavigationRequest {
  std::string_view url;
  // The address is one of the service's own.
  bool ownAddress = false;
  // The engine follows a server's redirect: the user chose the address before it.
  bool redirect = false;
  // A click, touch or key press the plugin passed to the page is fresh and let nothing out.
  bool freshActivation = false;
};

// A foreign page never runs in the view, where it would have the app's profile (cookies,
// storage, downloads): the service's own addresses load; a foreign http(s) address the user
// asked for goes to the default browser; every other foreign navigation, and every redirect
// to a foreign address, is cancelled.
TopNavigationRoute decideTopNavigation(const TopNavigationRequest& request);

}  // namespace qv::browser_plugin
