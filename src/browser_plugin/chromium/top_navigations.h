#pragma once

#include <functional>
#include <string>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/common/page_prompts.h"

namespace qv::browser_plugin {

// The gate on a page's main-frame navigations. The engine pauses every document request
// (Fetch) before it sends it; the main frame's are decided by decideTopNavigation, the others
// go on. Every paused request is answered, so none is left waiting.
class TopNavigations {
 public:
  struct Hooks {
    std::function<void(const std::string& method, json params)> send;
    // True for the addresses of the service (the shell's own hosts).
    std::function<bool(const std::string& url)> ownAddress;
    std::function<bool(const std::string& frameId)> isMainFrame;
    // Whether a fresh user activation is there, and spending it.
    std::function<bool()> activationFresh;
    std::function<void()> spendActivation;
  };

  TopNavigations(ExternalOpener* opener, Hooks hooks) : opener_(opener), hooks_(std::move(hooks)) {}

  // The parameters of Fetch.enable that pause document requests at their start.
  static json pausedRequests();
  // Fetch.requestPaused of the page's session.
  void requestPaused(const json& params);

 private:
  ExternalOpener* opener_;
  Hooks hooks_;
};

}  // namespace qv::browser_plugin
