#include "browser_plugin/chromium/page_clipboard.h"

#include <iostream>
#include <string>

namespace qv::browser_plugin {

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
    const data = event.clipboardData;
    const value = event.defaultPrevented && data
        ? {text: data.getData('text/plain'), html: data.getData('text/html')} : selected();
    if (!value.text && !value.html) return;
    try { report(JSON.stringify({kind: 'clipboard', value})); } catch (e) {}
  };
  addEventListener('copy', copied);
  addEventListener('cut', copied);
})();)JS";

ClipboardContent copiedContent(const nlohmann::json& value) {
  if (!value.is_object()) throw ClipboardRefused("A copy that is not an object");
  ClipboardContent content;
  for (auto [key, into] : {std::pair{"text", &content.text}, std::pair{"html", &content.html}}) {
    auto it = value.find(key);
    if (it == value.end()) continue;
    if (!it->is_string())
      throw ClipboardRefused(std::string("A copy whose ") + key + " is not text");
    *into = it->get<std::string>();
  }
  const std::size_t size = content.text.size() + content.html.size();
  if (size > kClipboardLimit) {
    throw ClipboardRefused("A copy of " + std::to_string(size) +
                           " bytes is more than the clipboard takes (" +
                           std::to_string(kClipboardLimit) + ")");
  }
  return content;
}

void PageClipboard::copied(const nlohmann::json& value) {
  if (desktop_ == nullptr) return;
  try {
    ClipboardContent content = copiedContent(value);
    if (content.text.empty() && content.html.empty()) return;
    desktop_->write(content);
  } catch (const ClipboardRefused& refused) {
    std::cerr << "browser plugin: not copied to the clipboard: " << refused.what() << "\n";
  }
}

}  // namespace qv::browser_plugin
