#pragma once

// Inside the UI toolkit: builds the semantics tree from the laid-out nodes, and finds the
// node a reader's action is for. Not for use outside src/toolkit/ui.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/ui/node.h"
#include "toolkit/ui/semantics.h"

namespace qv::ui::detail {

class SemanticsBuilder {
 public:
  // The tree of the laid-out nodes under `root`, the window's node over the whole window.
  SemanticsTree build(Node& root, graphics::Size window);
  // The live nodes of `now` that are new since `before`, or say something else now.
  static std::vector<std::int64_t> announcements(const SemanticsTree& before,
                                                 const SemanticsTree& now);
  // The Semantics node of the last tree with this id; null once it has gone.
  std::shared_ptr<Node> find(std::int64_t id) const;

 private:
  // The node whose name takes the texts met on the way down, and whether they add to it.
  struct TextSink {
    std::size_t node = 0;
    bool adds = false;
  };
  void visit(Node& node, std::size_t parent, std::optional<TextSink> texts, SemanticsTree& tree);

  std::map<std::int64_t, std::weak_ptr<Node>> nodes_;
};

}  // namespace qv::ui::detail
