#pragma once

// The window's semantics tree as Qt's accessibility (AT-SPI on Linux) reads it: an interface
// for the window, found through a factory for its QWindow, and one per node, each looking its
// node up by id on every call, as readers hold interfaces while the tree changes. Under each
// webView node, the tree of the page that texture shows (host::PageSemantics).

#include <QAccessible>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "host/page_semantics.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/ui/semantics_tree.h"

class QWindow;

namespace qv::desktop {

// UI thread only.
class SemanticsAccessibility {
 public:
  // A reader's action on a node of the window's tree; run in a task of its own, never inside
  // the reader's call.
  using Perform = std::function<void(std::int64_t id, ui::SemanticsAction action)>;
  // Where the events that tell a reader of changes go: Qt's accessibility unless told.
  using Notify = std::function<void(QAccessibleEvent& event)>;
  SemanticsAccessibility(QWindow& window, runtime::EventLoop& loop, Perform perform,
                         Notify notify = {});
  ~SemanticsAccessibility();
  SemanticsAccessibility(const SemanticsAccessibility&) = delete;
  SemanticsAccessibility& operator=(const SemanticsAccessibility&) = delete;

  // Interfaces read the new tree from here on; a listening reader hears what changed.
  void update(const ui::SemanticsUpdate& update);
  // Forgets the tree: every node's interface answers nothing.
  void clear();
  // Where pages' trees come from; null for none. Borrowed until replaced.
  void setPageSemantics(host::PageSemantics* pages);

  // What the interfaces share, and hold weakly.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The node an interface of the window's stands for: its id, and for a page's node the texture
// the page shows in.
struct AccessibleNodeKey {
  std::optional<std::int64_t> page;
  std::int64_t id = 0;
  auto operator<=>(const AccessibleNodeKey&) const = default;
};
// The key of a node interface of ours; none for any other interface.
std::optional<AccessibleNodeKey> accessibleNodeKey(const QAccessibleInterface* iface);

}  // namespace qv::desktop
