#pragma once

// The pages' own trees for assistive technology, between a browser that reads them from its
// engine and a window host that puts each under the place its page shows (the webView node of
// the window's semantics tree, by texture id).

#include <cstdint>
#include <functional>

#include "toolkit/ui/semantics_tree.h"

namespace qv::host {

class PageSemantics {
 public:
  virtual ~PageSemantics() = default;
  // Pages are read only while an assistive client listens: none costs nothing.
  virtual void setAssistiveClients(ui::AssistiveClients clients) = 0;
  // The tree of the page shown under this texture: its first node is the document, ids are
  // the page's own, rects are in the view's own logical pixels. Null while there is none (no
  // client, not read yet, no such view). Valid until the next change is told.
  virtual const ui::SemanticsTree* pageTree(std::int64_t textureId) const = 0;
  // A reader's press or focus on a node of that tree; false when the node or view is gone or
  // the node has no such action. The outcome shows in a later tree.
  virtual bool performPageAction(std::int64_t textureId, std::int64_t nodeId,
                                 ui::SemanticsAction action) = 0;
  // Told with the texture whose tree changed (also when it went); one listener.
  virtual void setChangeListener(std::function<void(std::int64_t textureId)> listener) = 0;
};

}  // namespace qv::host
