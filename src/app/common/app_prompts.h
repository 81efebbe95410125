#pragma once

// The pages' prompts in the app's own UI, for either program's browser plugin.

#include <functional>
#include <memory>
#include <string>

#include "browser_plugin/common/page_prompts.h"

namespace qv::app {

// Pages' dialogs in the app's own dialog.
class AppDialogs final : public browser_plugin::DialogPresenter {
 public:
  std::unique_ptr<browser_plugin::ShownDialog> show(
      const browser_plugin::JsDialogRequest& request,
      std::function<void(const browser_plugin::JsDialogAnswer&)> answer) override;
};

// Download notices at the bottom of the app's window.
class AppDownloadNotices final : public browser_plugin::DownloadNotices {
 public:
  void saved(const std::string& path) override;
  void stopped(const std::string& why) override;
};

}  // namespace qv::app
