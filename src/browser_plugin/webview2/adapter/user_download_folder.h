#pragma once

#include <optional>
#include <string>

#include "browser_plugin/webview2/channels/download_folder.h"

namespace qv::browser_plugin::webview2 {

// Downloads in a folder of the file system, by default the user's Downloads folder
// (FOLDERID_Downloads, wherever the user moved it). Names are reserved with CREATE_NEW, so
// no existing file is ever opened, and the runtime writes the finished file over its own
// empty placeholder.
class UserDownloadFolder final : public DownloadFolder {
 public:
  // folder: absolute, UTF-8; empty when the system has none, and then every reservation
  // fails with a message.
  explicit UserDownloadFolder(std::string folder);
  // The user's Downloads folder as the system names it.
  static UserDownloadFolder ofUser();

  const std::string& folder() const { return folder_; }

  std::string reserve(const std::string& suggested) override;
  void release(const std::string& path) override;
  std::optional<std::uint64_t> freeSpace() override;

 private:
  std::string folder_;
};

}  // namespace qv::browser_plugin::webview2
