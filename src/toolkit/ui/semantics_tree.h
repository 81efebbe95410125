#pragma once

// The tree of what the window shows, as assistive technology (screen readers, switch access)
// reads it: built by the toolkit's runtime while an assistive client listens, handed to the
// window host, which speaks the system's accessibility interfaces.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/graphics/geometry.h"

namespace qv::ui {

// Whether an assistive client (a screen reader) listens to the window now.
enum class AssistiveClients { none, listening };

enum class SemanticsRole {
  window,  // the root, always id 0
  group,
  text,
  button,
  heading,
  progressIndicator,
  dialog,
  alert,
  // Where a browser's page shows: the host puts the page's own tree under this node.
  webView,
  // The roles of a page's own tree (the toolkit's elements do not use them).
  document,
  link,
  textField,
  checkBox,
  radioButton,
  comboBox,
  list,
  listItem,
  image,
  other,
};

enum class SemanticsAction { press, focus };

// How a reader tells the user of a node that appears or changes while it is elsewhere.
enum class LiveRegion { off, polite, assertive };

// Bits of SemanticsNode::states.
inline constexpr int kSemanticsFocusable = 1;
inline constexpr int kSemanticsFocused = 2;
inline constexpr int kSemanticsBusy = 4;
inline constexpr int kSemanticsChecked = 8;
inline constexpr int kSemanticsDisabled = 16;

struct SemanticsNode {
  std::int64_t id = 0;  // the same for as long as the element stays in the tree
  SemanticsRole role = SemanticsRole::group;
  std::string name;
  std::string value;
  graphics::Rect rect;  // logical pixels of the window
  int states = 0;
  LiveRegion live = LiveRegion::off;
  std::vector<SemanticsAction> actions;
  std::optional<std::int64_t> textureId;
  std::vector<std::int64_t> children;  // in reading (tree) order
  bool operator==(const SemanticsNode&) const = default;
};

struct SemanticsTree {
  // The window's node first, every node after its parent.
  std::vector<SemanticsNode> nodes;
  // Null for an id the tree does not have.
  const SemanticsNode* find(std::int64_t id) const;
  bool operator==(const SemanticsTree&) const = default;
};

struct SemanticsUpdate {
  const SemanticsTree& tree;
  // Live nodes that appeared, or whose name or value changed, since the last update: the
  // host has the reader announce them, in this order.
  std::vector<std::int64_t> announce;
};

}  // namespace qv::ui
