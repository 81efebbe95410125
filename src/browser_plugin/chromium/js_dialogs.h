#pragma once

#include <functional>
#include <optional>
#include <string>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/common/page_dialogs.h"

namespace qv::browser_plugin {

// The JavaScript dialogs of one page, as the engine's protocol asks for and answers them (see
// PageDialogs for what the user sees).
class JsDialogs {
 public:
  struct Hooks {
    // Sends the answer, the parameters of Page.handleJavaScriptDialog, to the session that
    // asked (a cross-site frame's own, or the page's).
    std::function<void(const std::string& session, json params)> answer;
    // A dialog came on screen (true) or went (false).
    std::function<void(bool shown)> shown;
  };

  JsDialogs(DialogPresenter* presenter, Hooks hooks);

  // Page.javascriptDialogOpening from `session`. A request that does not decode is answered
  // no.
  void opening(const std::string& session, const json& params);
  // The engine closed the dialog itself (a navigation, a crash, the engine gone).
  void closed() { dialogs_.closed(); }
  // The page is going: a dialog on screen is answered no and taken off.
  void dismiss() { dialogs_.dismiss(); }
  // The main frame shows another document: its dialogs are welcome again.
  void documentChanged() { dialogs_.documentChanged(); }
  bool isShown() const { return dialogs_.isShown(); }

  // The request of a Page.javascriptDialogOpening, or absent when it does not decode.
  static std::optional<JsDialogRequest> decode(const json& params);
  static json answerParams(const JsDialogAnswer& answer);

 private:
  Hooks hooks_;
  PageDialogs dialogs_;
};

}  // namespace qv::browser_plugin
