#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/chromium/screencast_frames.h"

namespace qv::browser_plugin {

// What the engine session asks of the pages that live on it.
class PageTargets {
 public:
  virtual ~PageTargets() = default;
  // A page the engine opened by itself (a new window), held before it loads anything. The
  // opener is empty when the engine did not say.
  virtual void newWindow(const std::string& openerTargetId, const std::string& targetId,
                         const std::string& sessionId, const std::string& url) = 0;
  virtual void browserEvent(const std::string& method, const json& params) = 0;
  // The engine went; `why` says how, as far as is known.
  virtual void engineGone(const std::string& why) = 0;
};

struct EngineSettings {
  std::string downloadDirectory;
};

// One running engine: its DevTools connection, its browser-wide settings, and the sorting of
// attached pages into ours and new windows. UI thread only.
class EngineSession {
 public:
  // scale: the device scale factor the engine was started with.
  EngineSession(std::unique_ptr<DevToolsTransport> transport, runtime::Duration timeout,
                double scale, PageTargets& targets);
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Applies the browser-wide settings; the engine is usable once this completes.
  runtime::Pending<void> configure(const EngineSettings& settings);
  // Completes once the engine has taken every permission denial that configure() sent; a page
  // must not run before (an engine that fails them fails this too).
  runtime::Pending<void> permissionsDenied() const { return permissionsDenied_; }

  // Creates a page in a window of its own and returns its target id and attached session,
  // held before it loads anything.
  struct CreatedPage {
    std::string targetId;
    std::string sessionId;
  };
  runtime::Pending<CreatedPage> createPage(int width, int height);

  // One more session of a page of ours; the sorting of attached pages leaves it alone.
  runtime::Pending<std::string> attachAgain(const std::string& targetId);

  // The engine's screen is shared by every page: the newest scale wins. A failure is logged and
  // leaves the frames at the old scale.
  runtime::Pending<void> setScale(double scale, const std::string& sessionId);
  // Makes the engine's screen, shared by every page, this size in logical pixels. A failure is
  // logged.
  runtime::Pending<void> setScreenSize(int width, int height, const std::string& sessionId);

  // Closes a page the engine opened by itself, held at birth, without it loading anything.
  void discardHeldPage(const std::string& targetId, const std::string& sessionId);

  DevToolsClient& client() { return *client_; }
  // Where the pages' screencast frames go, taken off the connection where it is read.
  ScreencastFrames& frames() { return *frames_; }
  bool isAlive() const { return client_->isOpen(); }

  // Permissions the engine knows that are set to denied for every origin.
  static const std::vector<std::string>& deniedPermissions();

 private:
  // The engine's (first) screen.
  runtime::Pending<std::string> screenId(const std::string& sessionId);
  static runtime::Pending<void> allSettled(std::vector<runtime::Pending<json>> denials);
  struct Attached {
    std::string sessionId;
    json targetInfo;
  };
  void handleBrowserEvent(const std::string& method, const json& params);
  void pageAttached(const json& params);
  void settleParked();

  // Shared with the connection's reading thread, which the client ends before it goes.
  std::shared_ptr<ScreencastFrames> frames_;
  std::unique_ptr<DevToolsClient> client_;
  PageTargets& targets_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  runtime::Pending<void> permissionsDenied_ = runtime::Pending<void>::done();
  double scale_;
  std::optional<std::pair<int, int>> screenSize_;  // as last set
  int creating_ = 0;
  // Pages attached before their createTarget reply told us they are ours.
  std::map<std::string, Attached> parked_;
  std::map<std::string, runtime::Completer<std::string>> claims_;
};

}  // namespace qv::browser_plugin
