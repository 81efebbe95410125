#pragma once

// The window's semantics tree as UI Automation reads it: a fragment root for the window and a
// fragment per node, with the invoke and value patterns, focus, hit testing and events. A
// webView node's first child is the automation provider of the view painted under its
// texture, which the view's runtime serves itself.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/win32/uia_api.h"
#include "platform/windows/com_ptr.h"
#include "toolkit/ui/semantics_tree.h"

namespace qv::desktop {

// Where the window finds its views' own providers; each answers null where there is none.
struct ViewAutomation {
  // The provider of the view painted under the texture.
  std::function<com::ComPtr<IUnknown>(std::int64_t textureId)> ofTexture;
  // The provider that stands for a window a view made inside this one.
  std::function<com::ComPtr<IUnknown>(HWND window)> ofWindow;
};

// UI thread only; UI Automation calls the providers there, as they ask it to (COM threading
// in the thread's single-threaded apartment). A provider looks its node up by id on each call
// and fails with UIA_E_ELEMENTNOTAVAILABLE once the node or this object has gone, as clients
// may hold providers for as long as they like.
class SemanticsAutomation {
 public:
  // A reader asked a node for an action; `perform` runs it later, Invoke returns at once.
  using Perform = std::function<void(std::int64_t id, ui::SemanticsAction action)>;
  SemanticsAutomation(HWND window, Perform perform);
  ~SemanticsAutomation();
  SemanticsAutomation(const SemanticsAutomation&) = delete;
  SemanticsAutomation& operator=(const SemanticsAutomation&) = delete;

  void setViewAutomation(ViewAutomation views);
  // Providers read the new tree from here on; listening clients hear what changed and the
  // announcements.
  void update(const ui::SemanticsUpdate& update);
  // The window's fragment root, which WM_GETOBJECT hands out.
  com::ComPtr<IRawElementProviderSimple> root() const;

  // What the providers share, and hold weakly.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv::desktop
