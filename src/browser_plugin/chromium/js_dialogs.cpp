#include "browser_plugin/chromium/js_dialogs.h"

#include "browser_plugin/chromium/json_fields.h"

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

JsDialogs::JsDialogs(DialogPresenter* presenter, Hooks hooks)
    : presenter_(presenter), hooks_(std::move(hooks)) {}

JsDialogs::~JsDialogs() {
  ++*current_;
  shown_.reset();
}

std::optional<JsDialogRequest> JsDialogs::decode(const json& params) {
  auto type = stringField(params, "type");
  if (!type) return std::nullopt;
  JsDialogRequest request;
  if (*type == "alert") {
    request.kind = JsDialogKind::alert;
  } else if (*type == "confirm") {
    request.kind = JsDialogKind::confirm;
  } else if (*type == "prompt") {
    request.kind = JsDialogKind::prompt;
  } else if (*type == "beforeunload") {
    request.kind = JsDialogKind::beforeUnload;
  } else {
    return std::nullopt;
  }
  request.message = stringField(params, "message").value_or("");
  if (request.kind == JsDialogKind::prompt) {
    request.defaultText = stringField(params, "defaultPrompt").value_or("");
  }
  request.origin = originOf(stringField(params, "url").value_or(""));
  return request;
}

JsDialogAnswer JsDialogs::blockedAnswer(JsDialogKind kind) {
  return {kind == JsDialogKind::beforeUnload ? JsDialogChoice::accept : JsDialogChoice::cancel, {}};
}

JsDialogAnswer JsDialogs::unattendedAnswer(JsDialogKind kind) {
  bool accept = kind == JsDialogKind::alert || kind == JsDialogKind::beforeUnload;
  return {accept ? JsDialogChoice::accept : JsDialogChoice::cancel, {}};
}

json JsDialogs::answerParams(const JsDialogAnswer& answer) {
  json params = {{"accept", answer.choice == JsDialogChoice::accept}};
  if (answer.choice == JsDialogChoice::accept) params["promptText"] = answer.text;
  return params;
}

void JsDialogs::opening(const std::string& session, const json& params) {
  auto request = decode(params);
  if (!request) {
    hooks_.answer(session, answerParams({JsDialogChoice::cancel, {}}));
    return;
  }
  if (!presenter_) {
    hooks_.answer(session, answerParams(unattendedAnswer(request->kind)));
    return;
  }
  // The engine holds one dialog per page: a new one means the old one is gone.
  hide();
  const auto admission = flood_.admit(runtime::EventLoop::current().now());
  if (admission == DialogAdmission::answerUnasked) {
    hooks_.answer(session, answerParams(blockedAnswer(request->kind)));
    return;
  }
  request->offerToBlock = admission == DialogAdmission::showOfferingToBlock;
  session_ = session;
  std::weak_ptr<int> current = current_;
  int mine = *current_;
  shown_ = presenter_->show(*request, [this, current, mine](const JsDialogAnswer& a) {
    auto now = current.lock();
    if (!now || *now != mine) return;
    ++*now;
    JsDialogs* self = this;
    std::shared_ptr<ShownDialog> dialog = std::move(self->shown_);
    if (a.blockMore) self->flood_.block();
    self->flood_.ended(runtime::EventLoop::current().now());
    self->hooks_.answer(self->session_, answerParams(a));
    if (self->hooks_.shown) self->hooks_.shown(false);
    // Released in a later turn: this very call may come from inside it.
    runtime::EventLoop::current().post([dialog] {});
  });
  if (!shown_) {
    // Nowhere to show it: answered as if nobody were there.
    hooks_.answer(session, answerParams(unattendedAnswer(request->kind)));
    return;
  }
  if (hooks_.shown) hooks_.shown(true);
}

void JsDialogs::closed() {
  hide();
}

void JsDialogs::dismiss() {
  if (!shown_) return;
  std::string session = session_;
  hide();
  hooks_.answer(session, answerParams({JsDialogChoice::cancel, {}}));
}

void JsDialogs::hide() {
  ++*current_;
  if (!shown_) return;
  flood_.ended(runtime::EventLoop::current().now());
  shown_.reset();
  if (hooks_.shown) hooks_.shown(false);
}

}  // namespace qv::browser_plugin
