#pragma once

// A page's accessibility tree as the engine reports it (Accessibility.getFullAXTree), decoded
// into the window's semantics nodes. The page is outside input: every field is checked, and
// the tree is held to caps.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/graphics/geometry.h"
#include "toolkit/ui/semantics_tree.h"

namespace qv::browser_plugin {

struct AxTreeCaps {
  std::size_t nodes = 10'000;
  std::size_t depth = 256;  // the document is at depth 1
  std::size_t textBytes = 4096;
};

// How an engine's node takes part in the tree.
enum class AxRoleUse { kept, skipped };

struct AxRole {
  ui::SemanticsRole role = ui::SemanticsRole::other;
  // Skipped nodes repeat what their parent already says (the engine's text runs).
  AxRoleUse use = AxRoleUse::kept;
};

// The engine's role name (any case) in our roles; `other` for the rest.
AxRole axRole(std::string_view engineRole);

// At most `limit` bytes of `text`, never ending inside a UTF-8 character.
std::string cutUtf8(std::string text, std::size_t limit);

struct AxTree {
  // The document first, every node after its parent, in reading order.
  ui::SemanticsTree tree;
  // The DOM node behind each of tree.nodes (same index); absent where the engine named none.
  std::vector<std::optional<std::int64_t>> domNodes;
};

// The reply's "nodes". Ignored nodes are left out and their children take their place; nodes
// past a cap go, with what is under them. Nothing when there is no root to make a document of.
std::optional<AxTree> readAxTree(const nlohmann::json& nodes, const AxTreeCaps& caps = {});

// The layout boxes of the main document's DOM nodes in a DOMSnapshot.captureSnapshot reply, by
// DOM node, in CSS pixels of the viewport (the document's scroll taken off); a node laid out in
// several boxes gets the box around them all. What is malformed is passed over.
std::unordered_map<std::int64_t, graphics::Rect> snapshotBoxes(const nlohmann::json& reply);

// The box around every quad of a DOM.getContentQuads reply, in the page's CSS pixels; absent
// when it holds none that is well formed.
std::optional<graphics::Rect> quadsBounds(const nlohmann::json& reply);

}  // namespace qv::browser_plugin
