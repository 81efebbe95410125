/*
 * Decides what becomes of a page's window request and carries the decision out. windowOpen()
 * weighs the address, the user gesture and the stored activation under the current policy, then
 * navigates the page, opens the address outside, or leaves the returned route to its caller.
 */
#include "browser_plugin/chromium/new_windows.h"

#include "browser_plugin/chromium/json_fields.h"

namespace qv::browser_plugin {

NewWindows::NewWindows(ExternalOpener* opener, Hooks hooks)
    : opener_(opener), hooks_(std::move(hooks)) {}

void NewWindows::userActivated(runtime::TimePoint at) {
  activation_.activated(at);
}

NewWindowRoute NewWindows::windowOpen(const json& params, runtime::TimePoint now) {
  const auto url = stringField(params, "url").value_or("");
  auto route = decideNewWindow(
      policy_, {url, boolField(params, "userGesture").value_or(false), activation_.fresh(now),
                hooks_.ownAddress && hooks_.ownAddress(url)});
  // Settled before the switch, so a request with no opener to take it does not use up the
  // activation.
  if (route == NewWindowRoute::external && opener_ == nullptr) route = NewWindowRoute::dropped;
  switch (route) {
    case NewWindowRoute::sameView:
      hooks_.navigate(url);
      break;
    case NewWindowRoute::external:
      activation_.spend();
      opener_->open(url);
      break;
    case NewWindowRoute::engineWindow:
    case NewWindowRoute::dropped:
      break;
  }
  return route;
}

}  // namespace qv::browser_plugin
