/*
 * Routes what page scripts send through two bindings. A web message is handed on as unparsed JSON
 * text, while a report is parsed and dispatched by its "kind". Cursor and full-screen reports
 * become protocol events here; the others go to their hooks. Unknown kinds and malformed fields
 * are dropped without an answer to the page.
 */
#include "browser_plugin/chromium/page_reports.h"

#include <stdexcept>

#include "browser_plugin/chromium/cursor_names.h"
#include "browser_plugin/chromium/engine_message.h"
#include "browser_plugin/chromium/json_fields.h"
#include "browser_plugin/chromium/page_caret.h"
#include "browser_plugin/chromium/page_scripts.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {

void PageReports::bindingCalled(const json& params) {
  auto name = stringField(params, "name");
  const json* payloadField = field(params, "payload");
  if (!name || !payloadField || !payloadField->is_string()) return;
  // Read in place: a message over the limit is refused without a copy.
  const auto& payload = payloadField->get_ref<const std::string&>();
  if (*name == kMessageBinding) {
    // The hook gets a view into params, valid only during this call; a receiver that keeps the
    // text must copy it.
    if (hooks_.webMessage) hooks_.webMessage(payload);
  } else if (*name == kReportBinding) {
    report(parseEngineMessage(payload));
  }
}

void PageReports::report(const json& report) {
  auto kind = stringField(report, "kind");
  if (!kind) return;
  if (*kind == "cursor") {
    auto css = stringField(report, "value");
    if (!css) return;
    std::string cursor = cursorNameForCss(*css);
    // The script filters repeats by CSS value within its own frame; this compares mapped names
    // across frames, so two CSS values with one name emit once.
    if (cursor == lastCursor_) return;
    lastCursor_ = cursor;
    if (hooks_.emit) hooks_.emit(protocol::CursorChanged{cursor});
  } else if (*kind == "title") {
    auto title = stringField(report, "value");
    if (title && hooks_.title) hooks_.title(*title);
  } else if (*kind == "clipboard") {
    auto value = report.find("value");
    if (value != report.end() && hooks_.copied) hooks_.copied(*value);
  } else if (*kind == "caret") {
    auto value = report.find("value");
    if (value == report.end()) return;
    // A value caretOf() rejects is logged and dropped, so the last caret told stays in force.
    try {
      auto caret = caretOf(*value);
      if (hooks_.caret) hooks_.caret(caret);
    } catch (const std::invalid_argument& e) {
      runtime::log(e.what());
    }
  } else if (*kind == "scrolled") {
    if (hooks_.scrolled) hooks_.scrolled();
  } else if (*kind == "focusmoved") {
    if (hooks_.focusMoved) hooks_.focusMoved();
  } else if (*kind == "fullscreen") {
    auto on = boolField(report, "value");
    // Tests that the field is present, not its value: a report of false still emits left.
    if (on && hooks_.emit) {
      hooks_.emit(protocol::FullScreenChanged{*on ? protocol::FullScreen::entered
                                                  : protocol::FullScreen::left});
    }
  }
}

}  // namespace qv::browser_plugin
