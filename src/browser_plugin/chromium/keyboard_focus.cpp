/*
 * Moves the window's keyboard between pages, keeping the holder, the route's claim and the pages'
 * focus events in step. The page that loses focus is told before the one that gains it, and a
 * dialog changes only the claim, not the holder.
 */
#include "browser_plugin/chromium/keyboard_focus.h"

#include <utility>

#include "protocol/events.h"

namespace qv::browser_plugin {
namespace {

void tell(PageInstance& page, protocol::Focus focus) {
  page.emit(protocol::encodeEvent(protocol::FocusChanged{focus}));
}

}  // namespace

void KeyboardFocus::give(PageInstance& page) {
  uiThread_.check("KeyboardFocus::give");
  // Without this a further press on the holder would claim the route again and repeat its event.
  if (holder_ == &page) return;
  if (holder_) tell(*holder_, protocol::Focus::lost);
  holder_ = &page;
  route_.claim(page);
  route_.showCaret(page.textureId(), page.caret());
  tell(page, protocol::Focus::gained);
}

void KeyboardFocus::reclaim() {
  uiThread_.check("KeyboardFocus::reclaim");
  if (!holder_) return;
  // Cleared first, so that whatever the calls below set off already finds no holder.
  PageInstance* page = std::exchange(holder_, nullptr);
  route_.showCaret(page->textureId(), std::nullopt);
  route_.release();
  page->blurPage();
  tell(*page, protocol::Focus::lost);
}

void KeyboardFocus::forget(const PageInstance& page) {
  uiThread_.check("KeyboardFocus::forget");
  if (holder_ != &page) return;
  // No blur and no event here, as the page is going away.
  holder_ = nullptr;
  route_.release();
}

void KeyboardFocus::dialogShown(PageInstance& page, bool shown) {
  uiThread_.check("KeyboardFocus::dialogShown");
  // The page keeps its focus, but the keyboard answers the dialog while it is up.
  if (holder_ != &page) return;
  if (shown) {
    route_.release();
  } else {
    route_.claim(page);
  }
}

void KeyboardFocus::caretMoved(const PageInstance& page) {
  uiThread_.check("KeyboardFocus::caretMoved");
  if (holder_ == &page) route_.showCaret(page.textureId(), page.caret());
}

}  // namespace qv::browser_plugin
