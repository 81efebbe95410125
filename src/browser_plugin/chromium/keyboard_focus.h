#pragma once

#include "browser_plugin/chromium/page_instance.h"
#include "host/keyboard.h"
#include "toolkit/runtime/sequence_checker.h"

namespace qv::browser_plugin {

// Which page holds keyboard focus, with the window's keyboard: a press gives a page the
// keyboard, the shell takes it back, and a JavaScript dialog of the page borrows it while it
// is up. Each change of holder is a "focus" event of the pages concerned. UI thread only.
class KeyboardFocus {
 public:
  explicit KeyboardFocus(host::KeyboardRoute& route) : route_(route) {}
  KeyboardFocus(const KeyboardFocus&) = delete;
  KeyboardFocus& operator=(const KeyboardFocus&) = delete;

  // A press on the page, or a new page while no page holds focus.
  void give(PageInstance& page);
  // The shell takes the keyboard back; the page's focused element is blurred.
  void reclaim();
  // The page goes away; the keyboard goes back to the window if the page held it.
  void forget(const PageInstance& page);
  // The page's dialog came on screen or went.
  void dialogShown(PageInstance& page, bool shown);
  // The page's caret moved, came or went.
  void caretMoved(const PageInstance& page);

  bool holds(const PageInstance& page) const { return holder_ == &page; }
  bool held() const { return holder_ != nullptr; }
  // The modifier keys held with the window's latest input.
  int heldModifiers() const { return route_.heldModifiers(); }

 private:
  host::KeyboardRoute& route_;
  PageInstance* holder_ = nullptr;
  runtime::SequenceChecker uiThread_;
};

}  // namespace qv::browser_plugin
