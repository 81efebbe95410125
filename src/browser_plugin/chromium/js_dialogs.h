#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/chromium/page_prompts.h"
#include "browser_plugin/common/dialog_flood_guard.h"

namespace qv::browser_plugin {

// The JavaScript dialogs of one page: each one the engine opens is shown to the user through
// the presenter and the user's answer goes back to the engine; the page waits meanwhile.
// Without a presenter, alerts and leaving a page are accepted and questions answered no. A
// page that floods the user with dialogs can be stopped (DialogFloodGuard); its dialogs are
// then answered by blockedAnswer() until its document changes.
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
  ~JsDialogs();
  JsDialogs(const JsDialogs&) = delete;
  JsDialogs& operator=(const JsDialogs&) = delete;

  // Page.javascriptDialogOpening from `session`. A request that does not decode is answered
  // no.
  void opening(const std::string& session, const json& params);
  // The engine closed the dialog itself (a navigation, a crash, the engine gone).
  void closed();
  // The page is going: a dialog on screen is answered no and taken off.
  void dismiss();
  // The main frame shows another document: its dialogs are welcome again.
  void documentChanged() { flood_.documentChanged(); }
  bool isShown() const { return shown_ != nullptr; }

  // The request of a Page.javascriptDialogOpening, or absent when it does not decode.
  static std::optional<JsDialogRequest> decode(const json& params);
  // What a browser without anyone to ask answers.
  static JsDialogAnswer unattendedAnswer(JsDialogKind kind);
  // What a page whose dialogs the user stopped is answered: no to its questions, and yes to
  // leaving it, so that it cannot keep the user.
  static JsDialogAnswer blockedAnswer(JsDialogKind kind);
  static json answerParams(const JsDialogAnswer& answer);

 private:
  void hide();

  DialogPresenter* presenter_;
  Hooks hooks_;
  DialogFloodGuard flood_;
  std::unique_ptr<ShownDialog> shown_;
  std::string session_;  // that asked for the dialog on screen
  // Tells an answer for a dialog that has gone from one for the dialog on screen.
  std::shared_ptr<int> current_ = std::make_shared<int>(0);
};

// "scheme://host[:port]" of an absolute URL, without user information; the URL itself when
// it has no authority.
std::string originOf(const std::string& url);

}  // namespace qv::browser_plugin
