/*
 * Answers the document requests the engine pauses, by letting them go on or failing them.
 * requestPaused() puts only the main frame's requests to decideTopNavigation; those of other
 * frames keep the default route, load. An external address goes to the opener, and its request is
 * then failed like a refused one.
 */
#include "browser_plugin/chromium/top_navigations.h"

#include "browser_plugin/chromium/json_fields.h"
#include "browser_plugin/common/top_navigation_rule.h"

namespace qv::browser_plugin {

json TopNavigations::pausedRequests() {
  return {{"patterns", json::array({{{"urlPattern", "*"},
                                     {"resourceType", "Document"},
                                     {"requestStage", "Request"}}})}};
}

void TopNavigations::requestPaused(const json& params) {
  const auto requestId = stringField(params, "requestId");
  if (!requestId) return;  // nothing to answer with
  const auto frameId = stringField(params, "frameId").value_or("");
  const auto url = stringField(objectField(params, "request"), "url").value_or("");
  TopNavigationRoute route = TopNavigationRoute::load;
  if (hooks_.isMainFrame(frameId)) {
    // Only whether redirectedRequestId is there counts, not its value.
    route = decideTopNavigation({url, hooks_.ownAddress(url),
                                 field(params, "redirectedRequestId") != nullptr,
                                 hooks_.activationFresh()});
  }
  if (route == TopNavigationRoute::load) {
    hooks_.send("Fetch.continueRequest", {{"requestId", *requestId}});
    return;
  }
  if (route == TopNavigationRoute::external) {
    // Spent even when there is no opener to take the address.
    hooks_.spendActivation();
    if (opener_ != nullptr) opener_->open(url);
  }
  // Aborted: the engine keeps the page it shows and reports no load error.
  hooks_.send("Fetch.failRequest", {{"requestId", *requestId}, {"errorReason", "Aborted"}});
}

}  // namespace qv::browser_plugin
