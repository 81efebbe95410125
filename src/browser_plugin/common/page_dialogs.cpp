/*
 * Takes a page's dialog from request to answer. open() asks the flood guard, hands the request to
 * the presenter and holds the answer callback until the user replies, the browser withdraws the
 * dialog or the page goes. The counter in current_ rises whenever a dialog ends, so a callback
 * carrying an older number does nothing.
 */
#include "browser_plugin/common/page_dialogs.h"

#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

std::string originOf(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  auto start = scheme + 3;
  auto end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
  if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  return url.substr(0, start) + authority;
}

PageDialogs::PageDialogs(DialogPresenter* presenter, std::function<void(bool shown)> shown)
    : presenter_(presenter), shownChanged_(std::move(shown)) {}

PageDialogs::~PageDialogs() {
  // Raised before the dialog is destroyed, so an answer arriving during its destruction is
  // ignored; the page's pending answer is dropped uncalled.
  ++*current_;
  shown_.reset();
}

JsDialogAnswer PageDialogs::blockedAnswer(JsDialogKind kind) {
  return {kind == JsDialogKind::beforeUnload ? JsDialogChoice::accept : JsDialogChoice::cancel, {}};
}

JsDialogAnswer PageDialogs::unattendedAnswer(JsDialogKind kind) {
  bool accept = kind == JsDialogKind::alert || kind == JsDialogKind::beforeUnload;
  return {accept ? JsDialogChoice::accept : JsDialogChoice::cancel, {}};
}

void PageDialogs::open(JsDialogRequest request, Answer answer) {
  if (!presenter_) {
    answer(unattendedAnswer(request.kind));
    return;
  }
  // Comes before the guard is asked, so the end of a replaced dialog is recorded first.
  hide();
  const auto admission = flood_.admit(runtime::EventLoop::current().now());
  if (admission == DialogAdmission::answerUnasked) {
    answer(blockedAnswer(request.kind));
    return;
  }
  request.offerToBlock = admission == DialogAdmission::showOfferingToBlock;
  // Held weakly, so that the callback can tell that this object has gone before it touches a
  // member.
  std::weak_ptr<int> current = current_;
  int mine = *current_;
  answer_ = std::move(answer);
  shown_ = presenter_->show(request, [this, current, mine](const JsDialogAnswer& a) {
    auto now = current.lock();
    if (!now || *now != mine) return;
    // A second answer from the same dialog now fails the check above.
    ++*now;
    // Both members are emptied before the page hears the answer, so isShown() is already false
    // while it runs.
    std::shared_ptr<ShownDialog> dialog = std::move(shown_);
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    if (a.blockMore) flood_.block();
    flood_.ended(runtime::EventLoop::current().now());
    answer(a);
    if (shownChanged_) shownChanged_(false);
    // Released in a later turn: this very call may come from inside it.
    runtime::EventLoop::current().post([dialog] {});
  });
  if (!shown_) {
    // Nowhere to show it: answered as if nobody were there.
    Answer unshown = std::move(answer_);
    answer_ = nullptr;
    unshown(unattendedAnswer(request.kind));
    return;
  }
  if (shownChanged_) shownChanged_(true);
}

void PageDialogs::closed() {
  hide();
}

void PageDialogs::dismiss() {
  if (!shown_) return;
  // hide() only returns the callback; closed() discards it, while here the page is told no.
  if (Answer answer = hide()) answer({JsDialogChoice::cancel, {}});
}

PageDialogs::Answer PageDialogs::hide() {
  ++*current_;
  Answer answer = std::move(answer_);
  answer_ = nullptr;
  if (!shown_) return answer;
  flood_.ended(runtime::EventLoop::current().now());
  shown_.reset();
  if (shownChanged_) shownChanged_(false);
  return answer;
}

}  // namespace qv::browser_plugin
