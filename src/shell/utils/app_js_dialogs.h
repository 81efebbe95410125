#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/ui/element.h"

namespace qv::shell {

// The global key of the application's navigator: made on first use, kept for the process.
const ui::GlobalKey& appNavigatorKey();

// What a page asks of the user with a JavaScript dialog.
enum class PageDialogKind { alert, confirm, prompt, leavePage };

struct PageDialog {
  PageDialogKind kind = PageDialogKind::alert;
  std::string origin;  // who asks; empty when unknown
  std::string message;
  std::string defaultText;  // prompt only
  // The page opened dialogs in quick succession: the user may stop its dialogs.
  bool offerToBlock = false;
};

enum class PageDialogChoice { accepted, cancelled };

struct PageDialogAnswer {
  PageDialogChoice choice = PageDialogChoice::cancelled;
  std::string text;  // prompt only
  // The user chose that the page shows no more dialogs (the choice is then cancelled).
  bool blockMore = false;
};

// A page's dialog on screen. Destroying it takes it away without an answer.
class ShownPageDialog {
 public:
  ShownPageDialog(const ShownPageDialog&) = delete;
  ShownPageDialog& operator=(const ShownPageDialog&) = delete;
  ~ShownPageDialog();
  struct Session;
  explicit ShownPageDialog(std::shared_ptr<Session> session) : session_(std::move(session)) {}

 private:
  std::shared_ptr<Session> session_;
};

// Shows the dialog over the app through the navigator of appNavigatorKey(), modal, in the
// app's Material look; `onAnswer` gets the user's answer once (Escape and a back request
// cancel). Null when there is no navigator to show it in.
std::unique_ptr<ShownPageDialog> showPageDialog(
    const PageDialog& dialog, std::function<void(const PageDialogAnswer&)> onAnswer);

// A page's message is shown up to this many bytes, cut at a character, with an ellipsis.
inline constexpr std::size_t kMaxShownDialogMessage = 3000;

// The texts a dialog shows.
struct PageDialogTexts {
  std::string title;
  std::string message;
  std::string accept;
  std::string cancel;  // empty: no cancel action
  std::string block;   // empty: not offered
};
PageDialogTexts pageDialogTexts(const PageDialog& dialog);

}  // namespace qv::shell
