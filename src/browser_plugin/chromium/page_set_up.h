#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser_plugin/chromium/devtools_client.h"
#include "toolkit/runtime/pending.h"

namespace qv::browser_plugin {

// The parameters of Page.startScreencast that every page streams its frames with.
json screencastParameters();

// An ARGB colour as the engine takes it.
json engineColor(std::uint32_t argb);

// What a session of a page is given before it runs: the plugin's bindings and scripts, the
// shell's scripts, and for the page itself (not its frames) its domains, background and
// screencast.
struct SessionSetUp {
  enum class Scope { page, frame };
  Scope scope = Scope::page;
  bool interceptFileChooser = false;
  std::vector<std::string> scripts;
  std::optional<std::uint32_t> background;
  // The page's main-frame navigations are decided before they are sent (TopNavigations).
  bool gateNavigations = false;
};

// Sends every step at once; completes when the engine confirmed them all.
runtime::Pending<void> setUpSession(DevToolsClient& client, const std::string& sessionId,
                                    const SessionSetUp& setUp);

// A new page is held at birth, before its first document, until the shell's first navigation:
// what the engine must confirm before the page runs is gathered here, with the address to load
// once it has. So even the page's first document has every script and setting the shell gave.
class HeldPage {
 public:
  // The page was made and is held; `setUp` completes once the engine confirmed its set-up.
  void hold(runtime::Pending<void> setUp);
  // The page is gone: nothing waits any more.
  void drop();
  // Held, or being let run.
  bool holding() const { return held_ || releasing_; }

  // A step the shell asked for: on a page that is held, it completes at once and the release
  // waits for the engine's reply instead (which comes only once the page's renderer started);
  // else the reply itself.
  runtime::Pending<json> settle(runtime::Pending<json> reply);
  // Keeps the latest address the shell asked for; true when the release is to start now.
  bool keep(const std::string& url);
  // Waits for the set-up, then for `denied` (the browser's permission denials), then for the
  // steps settled meanwhile, and gives the address to load. Fails with the first that failed.
  runtime::Pending<std::string> release(std::function<runtime::Pending<void>()> denied);

 private:
  bool held_ = false;
  bool releasing_ = false;
  std::optional<runtime::Pending<void>> setUp_;
  std::vector<runtime::Pending<json>> steps_;
  std::string nextUrl_;
};

}  // namespace qv::browser_plugin
