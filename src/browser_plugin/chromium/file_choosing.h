#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/common/page_prompts.h"

namespace qv::browser_plugin {

// The file inputs of one page: the engine's own chooser is intercepted and the desktop's
// asked instead, with the input's mode, accept list and folder wish; the chosen files are
// set on the input, a cancel reaches it as a "cancel" event. An answer that comes after the
// page moved to another document is dropped. Without a chooser nothing is intercepted.
class FileChoosing {
 public:
  // Sends a command to the page's session.
  using Call = std::function<runtime::Pending<json>(const std::string& method, json params)>;

  FileChoosing(FileChooser* chooser, Call call);
  ~FileChoosing();
  FileChoosing(const FileChoosing&) = delete;
  FileChoosing& operator=(const FileChoosing&) = delete;

  bool intercepts() const { return chooser_ != nullptr; }
  // Page.fileChooserOpened. One that does not decode is dropped.
  void opened(const json& params);
  // A new document in the page.
  void documentChanged() { ++*document_; }

  // The page's accept attribute as a list: entries trimmed, in lower case, empty ones gone.
  static std::vector<std::string> acceptList(const std::string& accept);

 private:
  runtime::Pending<void> ask(std::int64_t backendNodeId, std::string mode);

  FileChooser* chooser_;
  Call call_;
  std::shared_ptr<int> document_ = std::make_shared<int>(0);
};

}  // namespace qv::browser_plugin
