#pragma once

// The app's side of the pages' prompts as tests see it: what was asked, and answers a test
// gives.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser_plugin/common/page_prompts.h"

namespace qv::browser_plugin::testing {

// Keeps every dialog it is asked to show; a test answers them.
class RecordingDialogs final : public DialogPresenter {
 public:
  struct Dialog {
    JsDialogRequest request;
    std::function<void(const JsDialogAnswer&)> answer;
    bool onScreen = true;
  };
  std::unique_ptr<ShownDialog> show(const JsDialogRequest& request,
                                    std::function<void(const JsDialogAnswer&)> answer) override {
    auto dialog = std::make_shared<Dialog>(Dialog{request, std::move(answer)});
    shown.push_back(dialog);
    return std::make_unique<Handle>(dialog);
  }
  std::vector<std::shared_ptr<Dialog>> shown;

 private:
  class Handle final : public ShownDialog {
   public:
    explicit Handle(std::shared_ptr<Dialog> dialog) : dialog_(std::move(dialog)) {}
    ~Handle() override { dialog_->onScreen = false; }

   private:
    std::shared_ptr<Dialog> dialog_;
  };
};

class RecordingOpener final : public ExternalOpener {
 public:
  void open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

class RecordingNotices final : public DownloadNotices {
 public:
  void saved(const std::string& path) override { paths.push_back(path); }
  void stopped(const std::string& why) override { stops.push_back(why); }
  std::vector<std::string> paths;
  std::vector<std::string> stops;
};

}  // namespace qv::browser_plugin::testing
