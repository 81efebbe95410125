#pragma once

// A semantics tree as a window's accessibility interface walks it: nodes by id, with their
// parents and siblings, and what changed from one tree to the next. Readers walk it node by
// node while the tree changes under them, so a walk must end and a node must be found again
// by its id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "toolkit/graphics/geometry.h"
#include "toolkit/ui/semantics_tree.h"

namespace qv::desktop {

enum class SiblingStep { next, previous };

class SemanticsIndex {
 public:
  // No tree: no nodes, not even the window's.
  SemanticsIndex() = default;
  // Keeps what the window's node (id 0, the tree's first) leads to: a child named a second
  // time or by no node, and nodes nothing leads to, are left out, so every walk ends. A tree
  // whose first node is not id 0 counts as none.
  explicit SemanticsIndex(const ui::SemanticsTree& tree);

  bool empty() const { return nodes_.empty(); }
  // Null for an id the tree does not have. A node's children are the ones kept.
  const ui::SemanticsNode* find(std::int64_t id) const;
  // Null for the window's node and for an id the tree does not have.
  const ui::SemanticsNode* parentOf(std::int64_t id) const;
  // Null at either end of the parent's children.
  const ui::SemanticsNode* sibling(std::int64_t id, SiblingStep step) const;
  // The deepest node whose box holds the point (logical pixels of the window); of siblings
  // that overlap there, the later one, as it is drawn over the earlier. Null outside the
  // window's node.
  const ui::SemanticsNode* nodeAt(graphics::Offset point) const;
  // The node that has the keyboard focus; the deepest when an ancestor says so too.
  const ui::SemanticsNode* focused() const;
  // Parents before children, children in reading order.
  const std::vector<ui::SemanticsNode>& nodes() const { return nodes_; }

 private:
  struct Place {
    std::size_t index = 0;
    std::optional<std::size_t> parent;
    std::size_t position = 0;  // among the parent's children
  };
  std::vector<ui::SemanticsNode> nodes_;
  std::unordered_map<std::int64_t, Place> places_;
};

// What a reader is told after a new tree: nodes of both trees whose children, name or value
// changed, and the node that took the focus. Against no tree, the window's node's children
// changed.
struct SemanticsChanges {
  std::vector<std::int64_t> childrenChanged;
  std::vector<std::int64_t> renamed;
  std::vector<std::int64_t> revalued;
  std::optional<std::int64_t> focused;
  bool operator==(const SemanticsChanges&) const = default;
};
SemanticsChanges changesBetween(const SemanticsIndex& before, const SemanticsIndex& after);

}  // namespace qv::desktop
