#pragma once

// Elements that say what the window shows for assistive technology. While an assistive
// client listens (WindowClient::setAssistiveClients), the runtime builds the tree of them with
// their boxes after each frame and hands the host each changed tree (WindowHost::
// updateSemantics). With no client nothing is built.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/ui/layout.h"
#include "toolkit/ui/semantics_tree.h"

namespace qv::ui {

class FocusNode;

// What becomes of the TextBlocks inside a Semantics element (not inside a nested one).
enum class InnerTexts {
  nodes,  // each is a text node of its own
  name,   // they are the node's name (joined by spaces) unless it has one, and make no nodes
};

struct SemanticsProperties {
  SemanticsRole role = SemanticsRole::group;
  // What a reader says for the node.
  std::string name;
  InnerTexts texts = InnerTexts::nodes;
  std::string value;
  LiveRegion live = LiveRegion::off;
  int states = 0;  // kSemanticsBusy; focus states come from `focus`
  // Gives the node the press action.
  std::function<void()> onPress;
  // Gives the node the focus action and its focusable and focused states.
  std::shared_ptr<FocusNode> focus;
  // For a webView node: the texture its page shows in.
  std::optional<std::int64_t> textureId;
};

// Says what its child is. Semantics elements inside it are its children in the tree.
class Semantics final : public LayoutElement {
 public:
  Semantics(SemanticsProperties properties, ElementPtr child, ElementKey key = {})
      : LayoutElement(std::move(key)), properties(std::move(properties)), child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const SemanticsProperties properties;
  const ElementPtr child;
};

enum class Exclusion { included, excluded };

// Leaves its child out of the tree while excluded (a page under an overlay that covers it).
// The same element either way, so that the child stays in place when it changes.
class ExcludeSemantics final : public LayoutElement {
 public:
  explicit ExcludeSemantics(ElementPtr child, Exclusion exclusion = Exclusion::excluded,
                            ElementKey key = {})
      : LayoutElement(std::move(key)), child(std::move(child)), exclusion(exclusion) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const ElementPtr child;
  const Exclusion exclusion;
};

}  // namespace qv::ui
