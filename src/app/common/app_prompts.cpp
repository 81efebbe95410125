/*
 * Carries the browser plugin's page prompts to the shell's UI and the user's answers back,
 * translating between the two sets of types. A dialog request becomes a shell dialog whose handle
 * the plugin then owns, while its answer returns through a callback; download notices are passed
 * straight on.
 */
#include "app/common/app_prompts.h"

#include "shell/utils/app_js_dialogs.h"
#include "shell/utils/download_notice.h"

namespace qv::app {
namespace {

namespace bp = browser_plugin;

// Owns the shell's dialog for as long as the plugin keeps this handle; destroying the handle
// destroys the dialog object too.
class Shown final : public bp::ShownDialog {
 public:
  explicit Shown(std::unique_ptr<shell::ShownPageDialog> dialog) : dialog_(std::move(dialog)) {}

 private:
  std::unique_ptr<shell::ShownPageDialog> dialog_;
};

shell::PageDialogKind kindOf(bp::JsDialogKind kind) {
  switch (kind) {
    case bp::JsDialogKind::alert:
      return shell::PageDialogKind::alert;
    case bp::JsDialogKind::confirm:
      return shell::PageDialogKind::confirm;
    case bp::JsDialogKind::prompt:
      return shell::PageDialogKind::prompt;
    case bp::JsDialogKind::beforeUnload:
      return shell::PageDialogKind::leavePage;
  }
  // A value that matches no case is shown as a plain alert.
  return shell::PageDialogKind::alert;
}

}  // namespace

std::unique_ptr<bp::ShownDialog> AppDialogs::show(
    const bp::JsDialogRequest& request, std::function<void(const bp::JsDialogAnswer&)> answer) {
  auto shown = shell::showPageDialog(
      {kindOf(request.kind), request.origin, request.message, request.defaultText,
       request.offerToBlock},
      [answer = std::move(answer)](const shell::PageDialogAnswer& a) {
        // Any choice other than accepted reaches the plugin as cancel.
        answer({a.choice == shell::PageDialogChoice::accepted ? bp::JsDialogChoice::accept
                                                              : bp::JsDialogChoice::cancel,
                a.text, a.blockMore});
      });
  // No dialog gives a null handle, so the caller can tell it from one that is showing.
  if (!shown) return nullptr;
  return std::make_unique<Shown>(std::move(shown));
}

void AppDownloadNotices::saved(const std::string& path) {
  shell::showDownloadNotice(path);
}

void AppDownloadNotices::stopped(const std::string& why) {
  shell::showDownloadStoppedNotice(why);
}

}  // namespace qv::app
