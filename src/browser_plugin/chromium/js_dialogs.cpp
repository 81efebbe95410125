/*
 * Translates between the engine's dialog messages and PageDialogs. A request is decoded and handed
 * over with a callback, which turns the user's answer back into protocol fields and sends it to
 * the session that asked.
 */
#include "browser_plugin/chromium/js_dialogs.h"

#include "browser_plugin/chromium/json_fields.h"

namespace qv::browser_plugin {

// hooks_ is declared before dialogs_, so it is already filled when hooks_.shown is read; swapping
// the members would break this.
JsDialogs::JsDialogs(DialogPresenter* presenter, Hooks hooks)
    : hooks_(std::move(hooks)), dialogs_(presenter, hooks_.shown) {}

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
  // The callback copies the session but holds only a pointer to this object, which must outlive
  // any call of it.
  dialogs_.open(std::move(*request), [this, session](const JsDialogAnswer& answer) {
    hooks_.answer(session, answerParams(answer));
  });
}

}  // namespace qv::browser_plugin
