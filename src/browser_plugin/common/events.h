#pragma once

// The events an instance sends on its events channel: each a map of "type" and "value".

#include <cstdint>
#include <string>
#include <string_view>

#include "browser_plugin/common/web_error_status.h"
#include "toolkit/channels/value.h"

namespace qv::browser_plugin {

enum class LoadingState { none = 0, loading = 1, navigationCompleted = 2 };

enum class DownloadKind {
  started = 0,
  completed = 1,  // also a canceled or failed one, with an empty result file path
  progress = 2,
};

struct Download {
  DownloadKind kind = DownloadKind::started;
  std::string url;
  std::string resultFilePath;
  std::int64_t bytesReceived = 0;
  std::int64_t totalBytesToReceive = 0;
};

struct History {
  bool canGoBack = false;
  bool canGoForward = false;
};

enum class FullScreen { left, entered };
enum class Focus { lost, gained };

namespace events {

channels::Value urlChanged(std::string url);
channels::Value loadError(WebErrorStatus status);
channels::Value loadingStateChanged(LoadingState state);
channels::Value downloadEvent(const Download& download);
channels::Value historyChanged(History history);
channels::Value securityStateChanged(std::string state);
channels::Value titleChanged(std::string title);
// A name outside the cursor table goes as the fallback cursor.
channels::Value cursorChanged(std::string_view cursorName);
// The message as the page's JSON text.
channels::Value webMessageReceived(std::string json);
channels::Value fullScreenChanged(FullScreen state);
channels::Value focus(Focus state);

}  // namespace events
}  // namespace qv::browser_plugin
