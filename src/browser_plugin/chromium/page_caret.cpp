/*
 * Finds the text caret inside a page and checks what the page reports. The script works out the
 * caret on selection, focus, input, scroll and resize events, adds the offsets of the enclosing
 * frames, and reports only when the result differs from the last one. In a single-line field at
 * left 100 with border 1, padding 8, 40 pixels of text before the caret and no scroll, x is 149;
 * with top 50, height 30 and line height 20, y is 55. A global flag keeps a second run in the same
 * frame from adding the listeners again. caretOf() turns the report's value into a rectangle.
 */
#include "browser_plugin/chromium/page_caret.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace qv::browser_plugin {

// Fields are measured with a canvas rather than a copy of the field in the document, which
// the page's own observers would see.
const char kCaretScript[] = R"JS((() => {
  const report = globalThis.__qvReport;
  if (typeof report !== 'function' || globalThis.__qvCaretWatch) return;
  globalThis.__qvCaretWatch = true;
  const send = (value) => { try { report(JSON.stringify({kind: 'caret', value})); } catch (e) {} };
  const px = (text) => parseFloat(text) || 0;
  const measure = new OffscreenCanvas(1, 1).getContext('2d');
  const fieldCaret = (field) => {
    const s = getComputedStyle(field);
    const box = field.getBoundingClientRect();
    measure.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
    let before = field.value.substring(0, field.selectionEnd);
    if (field.type === 'password') before = '\u2022'.repeat(before.length);
    const lines = field.tagName === 'TEXTAREA' ? before.split('\n') : [before];
    const lineHeight = px(s.lineHeight) || px(s.fontSize) * 1.2;
    const inner = box.left + px(s.borderLeftWidth) + px(s.paddingLeft);
    const x = inner + measure.measureText(lines[lines.length - 1]).width - field.scrollLeft;
    const y = field.tagName === 'TEXTAREA'
        ? box.top + px(s.borderTopWidth) + px(s.paddingTop) + (lines.length - 1) * lineHeight - field.scrollTop
        : box.top + (box.height - lineHeight) / 2;
    return {x: Math.min(Math.max(x, box.left), box.right), y, width: 1, height: lineHeight};
  };
  const rangeCaret = (holder) => {
    const selection = getSelection();
    if (selection && selection.rangeCount) {
      const range = selection.getRangeAt(0).cloneRange();
      range.collapse(false);
      const rects = range.getClientRects();
      const r = rects.length ? rects[rects.length - 1] : range.getBoundingClientRect();
      if (r.height) return {x: r.left, y: r.top, width: Math.max(r.width, 1), height: r.height};
    }
    const box = holder.getBoundingClientRect();
    return {x: box.left, y: box.top, width: 1, height: Math.min(box.height, 20)};
  };
  const caret = () => {
    const el = document.activeElement;
    if (!el) return null;
    if (typeof el.selectionEnd === 'number' && typeof el.value === 'string') return fieldCaret(el);
    if (el.isContentEditable) return rangeCaret(el);
    return null;
  };
  // Where this frame sits in the top one; none for a frame of another site.
  const frameOffset = () => {
    let x = 0, y = 0;
    for (let w = window; w !== w.top; w = w.parent) {
      let holder = null;
      try { holder = w.frameElement; } catch (e) {}
      if (!holder) return null;
      const box = holder.getBoundingClientRect();
      x += box.left + holder.clientLeft;
      y += box.top + holder.clientTop;
    }
    return {x, y};
  };
  let last = 'null';
  const check = () => {
    const at = caret();
    const offset = frameOffset();
    if (!offset) return;
    const value = at && {x: at.x + offset.x, y: at.y + offset.y, width: at.width, height: at.height};
    const text = JSON.stringify(value);
    if (text === last) return;
    last = text;
    send(value);
  };
  document.addEventListener('selectionchange', check);
  for (const kind of ['focusin', 'focusout', 'input', 'keyup', 'compositionupdate']) {
    addEventListener(kind, () => queueMicrotask(check), true);
  }
  addEventListener('scroll', check, {capture: true, passive: true});
  addEventListener('resize', check);
})();)JS";

// Null is a normal answer, meaning that nothing editable has focus, so it gives no caret, while a
// malformed value throws. The example of the overview, {"x": 149, "y": 55, "width": 1, "height":
// 20}, comes back as the same four numbers in a Rect. Members other than these four are ignored.
std::optional<graphics::Rect> caretOf(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) throw std::invalid_argument("A caret that is not an object");
  // Far past any page: a report out there is not a caret.
  constexpr double kFar = 1e6;
  double numbers[4];
  // The order matters twice: it is the order in which Rect takes its values, and the sizes must
  // stay at index 2 and 3 for the sign check below.
  const char* names[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    auto it = value.find(names[i]);
    if (it == value.end() || !it->is_number()) {
      throw std::invalid_argument(std::string("A caret without a number ") + names[i]);
    }
    numbers[i] = it->get<double>();
    // The finite test is needed on its own, because NaN compares false with both limits and would
    // pass them. A negative x or y is accepted, since a field can be scrolled past the left or top
    // edge: x of -5 passes, a width of -5 throws. Exactly 1e6 is still within range.
    if (!std::isfinite(numbers[i]) || std::abs(numbers[i]) > kFar || (i >= 2 && numbers[i] < 0)) {
      throw std::invalid_argument(std::string("A caret whose ") + names[i] + " is out of range");
    }
  }
  return graphics::Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

}  // namespace qv::browser_plugin
