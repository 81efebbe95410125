#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/chromium/page_prompts.h"
#include "protocol/events.h"

namespace qv::browser_plugin {

// The engine's downloads: each lands in the download folder under the plain form of its
// suggested name, numbered when that name is taken, never over an existing file. The engine
// writes into a file named by the download's id; the name is reserved when the download
// begins and the finished file takes its place. The instance's "downloadEvent"s go out as
// the engine reports, and the user gets a notice where the file went. UI thread only.
class Downloads {
 public:
  struct Hooks {
    // Sends one event map to the instance with that texture id, if it is still there.
    std::function<void(std::int64_t textureId, const channels::Value& event)> emit;
    // Asks the engine to stop a download it should not go on with.
    std::function<void(const std::string& guid)> cancel;
  };

  Downloads(std::string folder, DownloadNotices* notices, Hooks hooks);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  const std::string& folder() const { return folder_; }

  // Browser.downloadWillBegin of a frame of the instance `textureId`.
  void willBegin(std::int64_t textureId, const json& params);
  // Browser.downloadProgress.
  void progress(const json& params);
  // The instance went: its downloads go on, but nothing more is sent for them.
  void forget(std::int64_t textureId);

 private:
  struct InProgress {
    std::int64_t textureId = -1;
    std::string url;
    std::string path;  // the reserved name
  };
  void finish(const std::string& guid, InProgress& d, const std::string& state);

  std::string folder_;
  DownloadNotices* notices_;
  Hooks hooks_;
  std::map<std::string, InProgress> downloads_;
};

}  // namespace qv::browser_plugin
