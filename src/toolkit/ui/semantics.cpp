/*
 * Turns the laid-out node tree into the flat list of semantics nodes that the window host
 * receives, and works out which live nodes a reader should announce. One recursive walk does the
 * building: it carries the index of the nearest semantic parent and, where texts become a name,
 * the node that collects them. Elements with no meaning for a reader add nothing, so their
 * children attach to that parent. The walk also records which Semantics node each id came from,
 * and a later action looks its target up in that record, which each build starts afresh.
 */
#include "toolkit/ui/semantics.h"

#include <algorithm>

#include "toolkit/ui/focus.h"
#include "toolkit/ui/semantics_builder.h"

namespace qv::ui {
namespace {

using detail::Node;
using detail::NodeOf;

// Adds nothing to layout or paint: the one child gets the same constraints by the default layout.
template <class E>
class PassThroughNode final : public NodeOf<E> {
 public:
  using NodeOf<E>::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {this->config().child}; }
};

}  // namespace

const SemanticsNode* SemanticsTree::find(std::int64_t id) const {
  auto found =
      std::find_if(nodes.begin(), nodes.end(), [id](const SemanticsNode& n) { return n.id == id; });
  return found == nodes.end() ? nullptr : &*found;
}

std::shared_ptr<detail::Node> Semantics::createNode(const ElementPtr& self) const {
  return std::make_shared<PassThroughNode<Semantics>>(self);
}

std::shared_ptr<detail::Node> ExcludeSemantics::createNode(const ElementPtr& self) const {
  return std::make_shared<PassThroughNode<ExcludeSemantics>>(self);
}

namespace detail {

// The window's node goes in first, at index 0, and that index is the parent the walk starts with.
SemanticsTree SemanticsBuilder::build(Node& root, graphics::Size window) {
  SemanticsTree tree;
  SemanticsNode top;
  top.id = 0;
  top.role = SemanticsRole::window;
  top.rect = {0, 0, window.width, window.height};
  tree.nodes.push_back(std::move(top));
  nodes_.clear();
  visit(root, 0, std::nullopt, tree);
  return tree;
}

void SemanticsBuilder::visit(Node& node, std::size_t parent, std::optional<TextSink> texts,
                             SemanticsTree& tree) {
  // Without a layout there is no box to report, so the whole subtree stays out.
  if (!node.laidOut()) return;
  const Element& element = *node.element();
  if (const auto* exclude = dynamic_cast<const ExcludeSemantics*>(&element);
      exclude != nullptr && exclude->exclusion == Exclusion::excluded) {
    return;
  }
  const graphics::Offset at = node.windowPosition();
  const graphics::Rect rect{at.x, at.y, node.size().width, node.size().height};

  if (const auto* semantics = dynamic_cast<const Semantics*>(&element)) {
    const SemanticsProperties& p = semantics->properties;
    SemanticsNode out;
    out.id = node.semanticsId();
    out.role = p.role;
    out.name = p.name;
    out.value = p.value;
    out.rect = rect;
    // The focus bits come from the FocusNode alone; any set in the properties are dropped here.
    out.states = p.states & ~(kSemanticsFocusable | kSemanticsFocused);
    out.live = p.live;
    out.textureId = p.textureId;
    if (p.onPress) out.actions.push_back(SemanticsAction::press);
    if (p.focus) {
      out.actions.push_back(SemanticsAction::focus);
      out.states |= kSemanticsFocusable;
      if (p.focus->hasPrimaryFocus()) out.states |= kSemanticsFocused;
    }
    // Only Semantics nodes are recorded, not text nodes, and callers of find() rely on that when
    // they cast the element. The pointer is weak, so the record keeps no node alive.
    nodes_[out.id] = node.shared_from_this();
    tree.nodes[parent].children.push_back(out.id);
    tree.nodes.push_back(std::move(out));
    // An index is passed down, since a reference into the vector would not survive its growth.
    const std::size_t self = tree.nodes.size() - 1;
    // Starts empty instead of inheriting `texts`, so a nested Semantics never feeds its texts into
    // an outer name.
    std::optional<TextSink> inner;
    if (p.texts == InnerTexts::name) inner = TextSink{self, p.name.empty()};
    for (const auto& child : node.children()) visit(*child, self, inner, tree);
    return;
  }
  if (const auto* text = dynamic_cast<const TextBlock*>(&element)) {
    if (text->text.empty()) return;
    // Texts "Save" and "all" under an unnamed node give the name "Save all". With a name already
    // given, `adds` is false and the texts are swallowed.
    if (texts) {
      if (texts->adds) {
        std::string& name = tree.nodes[texts->node].name;
        if (!name.empty()) name += ' ';
        name += text->text;
      }
      return;
    }
    SemanticsNode out;
    out.id = node.semanticsId();
    out.role = SemanticsRole::text;
    out.name = text->text;
    out.rect = rect;
    tree.nodes[parent].children.push_back(out.id);
    tree.nodes.push_back(std::move(out));
    return;
  }
  for (const auto& child : node.children()) visit(*child, parent, texts, tree);
}

std::vector<std::int64_t> SemanticsBuilder::announcements(const SemanticsTree& before,
                                                          const SemanticsTree& now) {
  std::vector<std::int64_t> out;
  for (const SemanticsNode& node : now.nodes) {
    if (node.live == LiveRegion::off) continue;
    const SemanticsNode* old = before.find(node.id);
    // A change of box, state or role alone is not announced.
    if (!old || old->name != node.name || old->value != node.value) out.push_back(node.id);
  }
  return out;
}

std::shared_ptr<Node> SemanticsBuilder::find(std::int64_t id) const {
  auto found = nodes_.find(id);
  if (found == nodes_.end()) return nullptr;
  auto node = found->second.lock();
  // A removed node may still be held by someone, hence the check that it is attached.
  return node && node->isAttached() ? node : nullptr;
}

}  // namespace detail
}  // namespace qv::ui
