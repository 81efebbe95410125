/*
 * Carries copies from the page to the desktop clipboard and pastes the other way. The script
 * reports a copy or cut, and copied() checks the report with copiedContent() before it writes to
 * the desktop. For a paste, paste() reads the desktop and returns an expression to be evaluated in
 * the page. Both ways hold text and HTML together to kClipboardLimit, and both do nothing without
 * a desktop clipboard.
 */
#include "browser_plugin/chromium/page_clipboard.h"
#include "toolkit/runtime/log.h"

#include <string>

namespace qv::browser_plugin {

// The listeners sit on the window in the bubbling phase, so handlers on the element and its
// ancestors have run first. If one cancelled the event, the data it set is what was copied;
// otherwise the selection is read, and on a cut it is still there.
const char kClipboardScript[] = R"JS((() => {
  const report = globalThis.__qvReport;
  if (typeof report !== 'function' || globalThis.__qvClipboardWatch) return;
  globalThis.__qvClipboardWatch = true;
  const selected = () => {
    const field = document.activeElement;
    if (field && typeof field.selectionStart === 'number' && typeof field.value === 'string') {
      return {text: field.value.substring(field.selectionStart, field.selectionEnd), html: ''};
    }
    const selection = getSelection();
    if (!selection || selection.isCollapsed) return {text: '', html: ''};
    const holder = document.createElement('div');
    for (let i = 0; i < selection.rangeCount; i++) holder.appendChild(selection.getRangeAt(i).cloneContents());
    return {text: selection.toString(), html: holder.innerHTML};
  };
  const copied = (event) => {
    // Only the user's copy reaches the desktop: a page's script can dispatch its own.
    if (!event.isTrusted) return;
    const data = event.clipboardData;
    const value = event.defaultPrevented && data
        ? {text: data.getData('text/plain'), html: data.getData('text/html')} : selected();
    if (!value.text && !value.html) return;
    try { report(JSON.stringify({kind: 'clipboard', value})); } catch (e) {}
  };
  addEventListener('copy', copied);
  addEventListener('cut', copied);
})();)JS";

host::ClipboardContent copiedContent(const nlohmann::json& value) {
  if (!value.is_object()) throw ClipboardRefused("A copy that is not an object");
  host::ClipboardContent content;
  // A missing member leaves its string empty, so a copy of plain text alone is valid; a member of
  // another type is refused.
  for (auto [key, into] : {std::pair{"text", &content.text}, std::pair{"html", &content.html}}) {
    auto it = value.find(key);
    if (it == value.end()) continue;
    if (!it->is_string())
      throw ClipboardRefused(std::string("A copy whose ") + key + " is not text");
    *into = it->get<std::string>();
  }
  // Counted in bytes of both forms added up, so neither can slip past the limit beside the other.
  // A sum equal to the limit is accepted.
  const std::size_t size = content.text.size() + content.html.size();
  if (size > kClipboardLimit) {
    throw ClipboardRefused("A copy of " + std::to_string(size) +
                           " bytes is more than the clipboard takes (" +
                           std::to_string(kClipboardLimit) + ")");
  }
  return content;
}

bool isPasteShortcut(const ui::KeyEvent& event) {
  // Everything but a release counts, so a held key that repeats pastes again.
  if (event.type == ui::KeyEventType::up) return false;
  constexpr int kAll =
      ui::kShiftModifier | ui::kControlModifier | ui::kAltModifier | ui::kMetaModifier;
  // Other modifier bits are masked out, and the comparisons are exact: Control+V matches,
  // Control+Shift+V does not.
  const int held = event.modifiers & kAll;
  if (event.key == ui::Key::insert) return held == ui::kShiftModifier;
  return held == ui::kControlModifier && event.key == ui::Key::character &&
         (event.character == "v" || event.character == "V");
}

std::string pasteExpression(const host::ClipboardContent& content) {
  // A JSON string serves as a JavaScript literal, with quotes and line breaks escaped: say "hi"
  // becomes "say \"hi\"" and cannot end the literal early. The script then offers the page a paste
  // event and inserts the content itself only if no handler cancelled it, because a scripted paste
  // event inserts nothing by its own.
  const std::string text = nlohmann::json(content.text).dump();
  const std::string html = nlohmann::json(content.html).dump();
  return "(() => {\n"
         "  const text = " +
         text + ", html = " + html +
         ";\n"
         R"JS(  let target = document.activeElement || document.body;
  while (target && target.shadowRoot && target.shadowRoot.activeElement) target = target.shadowRoot.activeElement;
  if (!target) return false;
  const data = new DataTransfer();
  data.setData('text/plain', text);
  if (html) data.setData('text/html', html);
  const event = new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true, composed: true});
  if (!target.dispatchEvent(event)) return false;
  if (html && target.isContentEditable) return document.execCommand('insertHTML', false, html);
  return document.execCommand('insertText', false, text);
})())JS";
}

std::optional<std::string> PageClipboard::paste() {
  if (desktop_ == nullptr) return std::nullopt;
  host::ClipboardContent content = desktop_->read();
  const std::size_t size = content.text.size() + content.html.size();
  // Checked before the expression is built, so oversized content is not escaped and copied into a
  // script first.
  if (size > kClipboardLimit) {
    runtime::log("not pasted: the clipboard holds ", size, " bytes, more than a paste takes (",
                 kClipboardLimit, ")");
    return std::nullopt;
  }
  if (content.text.empty() && content.html.empty()) return std::nullopt;
  return pasteExpression(content);
}

void PageClipboard::copied(const nlohmann::json& value) {
  if (desktop_ == nullptr) return;
  try {
    host::ClipboardContent content = copiedContent(value);
    // Writing an empty copy would wipe what the desktop clipboard already holds.
    if (content.text.empty() && content.html.empty()) return;
    desktop_->write(content);
  } catch (const ClipboardRefused& refused) {
    runtime::log("not copied to the clipboard: ", refused.what());
  }
}

}  // namespace qv::browser_plugin
