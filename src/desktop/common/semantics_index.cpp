/*
 * Turns a tree whose nodes name their children by id into one flat vector, each parent before its
 * children, and a map from id to place in it. Lookups by id, parent and sibling go through the
 * map, while the searches by point and by focus scan the vector from its end and rest on that
 * order. The returned pointers lead into the index's own copies, so they last no longer than the
 * index. Two indexes are compared node by node, by id, to find what a reader must be told.
 */
#include "desktop/common/semantics_index.h"

#include <unordered_set>
#include <utility>

namespace qv::desktop {

SemanticsIndex::SemanticsIndex(const ui::SemanticsTree& tree) {
  if (tree.nodes.empty() || tree.nodes.front().id != 0) return;
  // Of two nodes with the same id the first stays, as emplace does not replace; the window's node
  // therefore stays the one for id 0.
  std::unordered_map<std::int64_t, const ui::SemanticsNode*> given;
  for (const auto& node : tree.nodes) given.emplace(node.id, &node);

  // A child belongs to the first node that names it, as the walk from the window meets them;
  // the walk keeps its own stack, as a tree may be deeper than the thread's.
  struct Visit {
    const ui::SemanticsNode* node;
    std::optional<std::size_t> parent;
    std::size_t position;
  };
  // The window's node is claimed from the start, so a node that names 0 as its child cannot lead
  // the walk back to the top.
  std::unordered_set<std::int64_t> claimed{0};
  std::vector<Visit> stack{{&tree.nodes.front(), std::nullopt, 0}};
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    const std::size_t index = nodes_.size();
    nodes_.push_back(*visit.node);
    // This reference holds only until nodes_ grows, which does not happen before the next turn of
    // the outer loop.
    std::vector<std::int64_t>& children = nodes_.back().children;
    children.clear();
    for (const std::int64_t child : visit.node->children) {
      if (given.contains(child) && claimed.insert(child).second) children.push_back(child);
    }
    places_[visit.node->id] = Place{index, visit.parent, visit.position};
    // Pushed last to first, so that the first child is popped first and its whole subtree is
    // stored before the next child. The position counts the kept children only, and sibling()
    // relies on that.
    for (std::size_t i = children.size(); i-- > 0;) {
      stack.push_back({given.at(children[i]), index, i});
    }
  }
}

const ui::SemanticsNode* SemanticsIndex::find(std::int64_t id) const {
  const auto found = places_.find(id);
  return found == places_.end() ? nullptr : &nodes_[found->second.index];
}

const ui::SemanticsNode* SemanticsIndex::parentOf(std::int64_t id) const {
  const auto found = places_.find(id);
  if (found == places_.end() || !found->second.parent) return nullptr;
  return &nodes_[*found->second.parent];
}

const ui::SemanticsNode* SemanticsIndex::sibling(std::int64_t id, SiblingStep step) const {
  const auto found = places_.find(id);
  if (found == places_.end() || !found->second.parent) return nullptr;
  const auto& siblings = nodes_[*found->second.parent].children;
  const std::size_t at = found->second.position;
  // A kept child was also visited, so find() does not return null for it.
  if (step == SiblingStep::next) return at + 1 < siblings.size() ? find(siblings[at + 1]) : nullptr;
  return at > 0 ? find(siblings[at - 1]) : nullptr;
}

// Each box is tested by itself: a child that sticks out of its parent is still found there, as
// long as the point is within the window's node.
const ui::SemanticsNode* SemanticsIndex::nodeAt(graphics::Offset point) const {
  if (nodes_.empty() || !nodes_.front().rect.contains(point)) return nullptr;
  // Parents come before children and earlier siblings' subtrees before later ones, so the
  // last node holding the point is the deepest of the topmost.
  for (auto node = nodes_.rbegin(); node != nodes_.rend(); ++node) {
    if (node->rect.contains(point)) return &*node;
  }
  return nullptr;
}

const ui::SemanticsNode* SemanticsIndex::focused() const {
  for (auto node = nodes_.rbegin(); node != nodes_.rend(); ++node) {
    if (node->states & ui::kSemanticsFocused) return &*node;
  }
  return nullptr;
}

SemanticsChanges changesBetween(const SemanticsIndex& before, const SemanticsIndex& after) {
  SemanticsChanges changes;
  // When just one of the two is empty they share no node, so the loop below reports nothing and
  // the window's node is named here.
  if (before.empty() != after.empty()) changes.childrenChanged.push_back(0);
  for (const auto& node : after.nodes()) {
    const ui::SemanticsNode* was = before.find(node.id);
    // A new node is not reported itself; the changed child list of a parent that both trees have
    // stands for it.
    if (!was) continue;
    if (was->children != node.children) changes.childrenChanged.push_back(node.id);
    if (was->name != node.name) changes.renamed.push_back(node.id);
    if (was->value != node.value) changes.revalued.push_back(node.id);
  }
  const ui::SemanticsNode* focused = after.focused();
  const ui::SemanticsNode* wasFocused = before.focused();
  // Compared by id, as the two pointers lead into different indexes. When the focus is lost and no
  // node takes it, the field stays empty.
  if (focused && (!wasFocused || wasFocused->id != focused->id)) changes.focused = focused->id;
  return changes;
}

}  // namespace qv::desktop
