/*
 * JavaScript sources that connect a page to the plugin through binding functions. The first
 * reports cursor, title, full-screen, scroll and focus changes; the second gives the page an
 * object for posting messages. Each does nothing if its binding is missing or it has already run
 * in that document. The kinds sent must match those PageReports::report() compares.
 */
#include "browser_plugin/chromium/page_scripts.h"

namespace qv::browser_plugin {

const char kReportScript[] = R"JS((() => {
  const report = globalThis.__qvReport;
  if (typeof report !== 'function' || globalThis.__qvReporting) return;
  globalThis.__qvReporting = true;
  const send = (kind, value) => { try { report(JSON.stringify({kind, value})); } catch (e) {} };
  const editable = 'textarea, input:not([type]), input[type=text], input[type=search], ' +
      'input[type=email], input[type=url], input[type=tel], input[type=password], input[type=number]';
  const overText = (x, y) => {
    const range = document.caretRangeFromPoint && document.caretRangeFromPoint(x, y);
    const node = range && range.startContainer;
    if (!node || node.nodeType !== Node.TEXT_NODE || !node.data.trim()) return false;
    const whole = document.createRange();
    whole.selectNodeContents(node);
    for (const r of whole.getClientRects()) {
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
    }
    return false;
  };
  const cursorAt = (event) => {
    const el = event.target;
    if (!(el instanceof Element)) return 'default';
    const cursor = getComputedStyle(el).cursor;
    if (cursor !== 'auto') return cursor;
    if (el.closest('a[href], area[href]')) return 'pointer';
    if (el.isContentEditable || el.matches(editable)) return 'text';
    if (getComputedStyle(el).userSelect !== 'none' && overText(event.clientX, event.clientY)) return 'text';
    return 'default';
  };
  let lastCursor = '';
  addEventListener('mousemove', (event) => {
    const cursor = cursorAt(event);
    if (cursor !== lastCursor) { lastCursor = cursor; send('cursor', cursor); }
  }, {capture: true, passive: true});
  if (window !== window.top) return;
  let lastTitle = null;
  const checkTitle = () => {
    const title = document.title;
    if (title !== lastTitle) { lastTitle = title; send('title', title); }
  };
  new MutationObserver(checkTitle).observe(document, {subtree: true, childList: true, characterData: true});
  document.addEventListener('fullscreenchange', () => send('fullscreen', !!document.fullscreenElement), true);
  // Boxes read from the layout are out of date once what shows has moved, and a tree read
  // before a focus change says the old node has it.
  addEventListener('scrollend', () => send('scrolled', true), {capture: true, passive: true});
  for (const type of ['focusin', 'focusout']) {
    addEventListener(type, () => send('focusmoved', true), {capture: true, passive: true});
  }
})();)JS";

// JSON.stringify(undefined) yields no string, so undefined is sent as "null". The object is frozen
// and its property is not writable, so page code cannot swap postMessage. A value that cannot be
// serialized, such as a cyclic one, throws to the caller.
const char kMessagingScript[] = R"JS((() => {
  const post = globalThis.__qvPostMessage;
  if (typeof post !== 'function' || globalThis.qvHost) return;
  const host = Object.freeze({
    postMessage(message) { post(JSON.stringify(message === undefined ? null : message)); },
  });
  Object.defineProperty(globalThis, 'qvHost', {value: host, enumerable: false});
})();)JS";

}  // namespace qv::browser_plugin
