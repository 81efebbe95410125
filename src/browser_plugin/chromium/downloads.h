#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/common/download_gate.h"
#include "browser_plugin/common/page_prompts.h"
#include "protocol/events.h"

namespace qv::browser_plugin {

// The engine's downloads: each lands in the download folder under the plain form of its
// suggested name, numbered when that name is taken, never over an existing file. The engine
// writes into a file named by the download's id in a private folder of its own (emptied when
// the plugin starts: what a crash left there is gone); the name is reserved when the download
// begins and the finished file takes its place. What may start is the DownloadGate's to say,
// per instance; a download that would leave too little free on the disk is stopped. The
// instance's "downloadEvent"s go out as the engine reports, and the user gets a
// notice where the file went, or why it was stopped. UI thread only.
class Downloads {
 public:
  struct Hooks {
    // Sends one event map to the instance with that texture id, if it is still there.
    std::function<void(std::int64_t textureId, const channels::Value& event)> emit;
    // Asks the engine to stop a download it should not go on with.
    std::function<void(const std::string& guid)> cancel;
    // The bytes free for this user on a folder's file system; absent when it cannot be told.
    // Null: statvfs.
    std::function<std::optional<std::uint64_t>(const std::string& folder)> freeSpace;
  };

  // partialFolder: where the engine writes; empty: the download folder itself.
  Downloads(std::string folder, std::string partialFolder, DownloadNotices* notices, Hooks hooks);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  const std::string& folder() const { return folder_; }
  // Where the engine is told to write.
  const std::string& engineFolder() const { return partial_; }

  // Browser.downloadWillBegin of a frame of the instance `textureId`, whose page the user
  // last activated at `activatedAt`.
  void willBegin(std::int64_t textureId, const json& params,
                 std::optional<runtime::TimePoint> activatedAt, runtime::TimePoint now);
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
  // Stops a download before or while it runs, telling the user why.
  void refuse(std::int64_t textureId, const std::string& guid, const std::string& url,
              const std::string& why);
  // Whether the disk keeps the gate's margin free once `still` more bytes are written.
  bool roomFor(std::uint64_t still) const;

  std::string folder_;
  std::string partial_;
  std::map<std::int64_t, DownloadGate> gates_;
  DownloadNotices* notices_;
  Hooks hooks_;
  std::map<std::string, InProgress> downloads_;
};

}  // namespace qv::browser_plugin
