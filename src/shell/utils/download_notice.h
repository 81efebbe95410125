#pragma once

#include <string>

#include "toolkit/runtime/event_loop.h"

namespace qv::shell {

// How long a download notice stays unless the user closes it first.
inline constexpr runtime::Duration kDownloadNoticeLifetime = std::chrono::seconds(10);

// "“name” saved in folder" for a file's absolute path.
std::string downloadNoticeText(const std::string& path);

// Tells the user where a downloaded file went: a notice at the bottom of the window that
// closes with its button or after kDownloadNoticeLifetime. A newer notice replaces it.
// Nothing happens while the app's navigator is not there.
void showDownloadNotice(const std::string& path);
// The same notice saying why a download was blocked or stopped.
void showDownloadStoppedNotice(const std::string& why);

}  // namespace qv::shell
