#pragma once

#include <functional>
#include <memory>
#include <string>

#include "browser_plugin/common/dialog_flood_guard.h"
#include "browser_plugin/common/page_prompts.h"

namespace qv::browser_plugin {

// The script dialogs of one page: each is shown to the user through the presenter and the
// user's answer goes back through the answer it came with; the page waits meanwhile.
// Without a presenter, alerts and leaving a page are accepted and questions answered no. A
// page that floods the user with dialogs can be stopped (DialogFloodGuard); its dialogs are
// then answered by blockedAnswer() until its document changes. UI thread only.
class PageDialogs {
 public:
  using Answer = std::function<void(const JsDialogAnswer&)>;

  // shown: a dialog came on screen (true) or went (false); may be null.
  PageDialogs(DialogPresenter* presenter, std::function<void(bool shown)> shown);
  ~PageDialogs();
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;

  // Shows the page's dialog, or answers it at once. A dialog on screen is taken off without
  // an answer: the browser holds one per page, so a new one means the old one is gone.
  void open(JsDialogRequest request, Answer answer);
  // The browser took the dialog off itself (a navigation, a crash): no answer.
  void closed();
  // The page is going: a dialog on screen is answered no and taken off.
  void dismiss();
  // The main frame shows another document: its dialogs are welcome again.
  void documentChanged() { flood_.documentChanged(); }
  bool isShown() const { return shown_ != nullptr; }

  // What a browser without anyone to ask answers.
  static JsDialogAnswer unattendedAnswer(JsDialogKind kind);
  // What a page whose dialogs the user stopped is answered: no to its questions, and yes to
  // leaving it, so that it cannot keep the user.
  static JsDialogAnswer blockedAnswer(JsDialogKind kind);

 private:
  // Takes the dialog on screen off; returns the answer it was waiting for.
  Answer hide();

  DialogPresenter* presenter_;
  std::function<void(bool)> shownChanged_;
  DialogFloodGuard flood_;
  std::unique_ptr<ShownDialog> shown_;
  Answer answer_;  // of the dialog on screen
  // Tells an answer for a dialog that has gone from one for the dialog on screen.
  std::shared_ptr<int> current_ = std::make_shared<int>(0);
};

// A page's dialog texts are kept up to this many bytes; the app shows far less.
inline constexpr std::size_t kMaxDialogTextBytes = 64 * 1024;

// "scheme://host[:port]" of an absolute URL, without user information; the URL itself when
// it has no authority.
std::string originOf(const std::string& url);

}  // namespace qv::browser_plugin
