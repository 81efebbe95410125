#pragma once

#include <functional>
#include <string>

#include "host/keyboard.h"
#include "toolkit/ui/window_host.h"

namespace qv::desktop {

enum class SinkView { shown, covered };

// Alt+Left going down: the keyboard's back request, whoever has the keyboard.
bool isBackShortcut(const ui::KeyEvent& event);

// Where a window's keyboard input goes: the toolkit's focus, or the sink while one has claimed
// the keyboard. Both hosts feed it what their window system delivered. UI thread only.
class KeyboardDispatch {
 public:
  // Borrowed for the dispatch's life; nothing is delivered before.
  void setClient(ui::WindowClient& client) { client_ = &client; }
  void setSink(host::KeyboardSink* sink) { sink_ = sink; }
  // Whether the window shows the claimant's view; while something covers it (an overlay, or
  // no view at all) the toolkit keeps the keyboard and the claim waits.
  void setSinkView(SinkView view) { view_ = view; }
  bool claimed() const { return sink_ != nullptr && view_ == SinkView::shown; }
  // Escape's first use, whoever has the keyboard: true when it took the key (a window that
  // fills the monitor for a page goes back), and then its release is nobody's either.
  void setEscapeHandler(std::function<bool()> handler) { escape_ = std::move(handler); }

  void key(const ui::KeyEvent& event);
  // Text the window system committed (characters, input methods, dead keys); the toolkit
  // gets it as a typed character key.
  void commitText(const std::string& text);
  // Only a sink composes: input methods stay off while the toolkit has the keyboard.
  void composition(const host::Composition& composition);

 private:
  ui::WindowClient* client_ = nullptr;
  host::KeyboardSink* sink_ = nullptr;
  SinkView view_ = SinkView::shown;
  std::function<bool()> escape_;
  bool escapeTaken_ = false;
};

}  // namespace qv::desktop
