/*
 * Puts a page's dialog on screen as a modal overlay and reports what the user chose. The texts are
 * worked out first, then buttons, text field and overlay are wired to one shared session that
 * holds the callback and the current input. Only the ShownPageDialog handle owns that session,
 * while the widgets' callbacks hold weak references to it. An answer and the handle's destruction
 * both end in the session's close(), and its done flag lets just the first of them count.
 */
#include "shell/utils/app_js_dialogs.h"

#include "toolkit/channels/utf8_check.h"
#include "toolkit/ui/dialogs.h"
#include "toolkit/ui/navigator.h"

namespace qv::shell {

const ui::GlobalKey& appNavigatorKey() {
  static const ui::GlobalKey key;
  return key;
}

struct ShownPageDialog::Session {
  std::weak_ptr<ui::NavigatorState> navigator;
  ui::OverlayId overlay = 0;
  std::function<void(const PageDialogAnswer&)> onAnswer;
  std::string text;
  bool done = false;

  // done is set before the overlay goes, so a cancel raised by the removal itself would find the
  // session finished and report nothing.
  void close() {
    done = true;
    if (auto n = navigator.lock()) n->removeOverlay(overlay);
  }
  void answer(PageDialogChoice choice, bool blockMore) {
    if (done) return;
    close();
    // The callback is moved to a local first, so it stays alive while it runs and cannot run
    // twice, even if it destroys the ShownPageDialog.
    auto call = std::move(onAnswer);
    if (call) {
      call({choice, choice == PageDialogChoice::accepted ? text : std::string(), blockMore});
    }
  }
};

ShownPageDialog::~ShownPageDialog() {
  // An answered session has removed its overlay already; otherwise the overlay is taken away here
  // and onAnswer is dropped uncalled.
  if (!session_->done) session_->close();
}

namespace {

// A page can make its message as long as it likes; the dialog would grow past the window.
std::string shownMessage(const std::string& message) {
  if (message.size() <= kMaxShownDialogMessage) return message;
  return std::string(channels::utf8Prefix(message, kMaxShownDialogMessage)) + "\u2026";
}

PageDialogTexts textsOfKind(const PageDialog& dialog) {
  std::string says = dialog.origin.empty() ? "This page says" : dialog.origin + " says";
  switch (dialog.kind) {
    case PageDialogKind::alert:
      return {says, shownMessage(dialog.message), "OK", "", ""};
    case PageDialogKind::confirm:
    case PageDialogKind::prompt:
      return {says, shownMessage(dialog.message), "OK", "Cancel", ""};
    case PageDialogKind::leavePage:
      // Pages no longer choose this text: it would let them scare the user into staying.
      return {"Leave site?", "Changes that you made may not be saved.", "Leave", "Cancel", ""};
  }
  // Reached only for a kind outside the four enumerators, which is then shown like an alert.
  return {says, shownMessage(dialog.message), "OK", "", ""};
}

}  // namespace

PageDialogTexts pageDialogTexts(const PageDialog& dialog) {
  auto texts = textsOfKind(dialog);
  if (dialog.offerToBlock) texts.block = "Don't allow this page to show more dialogs";
  return texts;
}

std::unique_ptr<ShownPageDialog> showPageDialog(
    const PageDialog& dialog, std::function<void(const PageDialogAnswer&)> onAnswer) {
  auto navigator = appNavigatorKey().stateAs<ui::NavigatorState>();
  // On this path onAnswer is never called, so the caller must treat null as the outcome.
  if (!navigator || !navigator->isAttached()) return nullptr;
  auto session = std::make_shared<ShownPageDialog::Session>();
  session->navigator = navigator;
  session->onAnswer = std::move(onAnswer);
  // Starting from the default text means that accepting an untouched prompt returns the default
  // and not an empty string.
  session->text = dialog.defaultText;
  // A strong reference here would let the overlay's callbacks keep the session alive after its
  // handle is gone.
  std::weak_ptr<ShownPageDialog::Session> weak = session;
  auto answer = [weak](PageDialogChoice choice, bool blockMore = false) {
    return [weak, choice, blockMore] {
      if (auto s = weak.lock()) s->answer(choice, blockMore);
    };
  };

  const auto texts = pageDialogTexts(dialog);
  std::vector<ui::DialogAction> actions;
  if (!texts.cancel.empty()) actions.push_back({texts.cancel, answer(PageDialogChoice::cancelled)});
  actions.push_back({texts.accept, answer(PageDialogChoice::accepted)});
  std::optional<ui::DialogTextInput> input;
  if (dialog.kind == PageDialogKind::prompt) {
    input = ui::DialogTextInput{dialog.defaultText, [weak](const std::string& text) {
                                  if (auto s = weak.lock()) s->text = text;
                                }};
  }
  auto cancel = answer(PageDialogChoice::cancelled);
  // Accept is pushed last, so its index is 1 beside a cancel button and 0 alone. It is computed
  // before actions is moved from.
  const std::size_t acceptAction = actions.size() - 1;
  std::optional<ui::DialogAction> block;
  if (!texts.block.empty())
    block = ui::DialogAction{texts.block, answer(PageDialogChoice::cancelled, true)};
  // The id is known only once the overlay exists; close() needs it to remove the right one.
  session->overlay = navigator->showOverlay(
      ui::make<ui::AlertDialog>(texts.title, texts.message, std::move(actions), acceptAction,
                                cancel, std::move(input), std::move(block)),
      ui::OverlayKind::modal, cancel);
  return std::make_unique<ShownPageDialog>(session);
}

}  // namespace qv::shell
