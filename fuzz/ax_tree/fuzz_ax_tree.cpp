// Any JSON as the engine's accessibility tree and layout snapshot: decoding never crashes, hangs
// or reads out of bounds, and what it makes holds to the caps and is a tree: one document
// first, every node once, after its parent, within the depth and text caps.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "browser_plugin/chromium/ax_tree.h"
#include "browser_plugin/chromium/engine_message.h"
#include "browser_plugin/chromium/json_fields.h"

namespace {

using namespace qv::browser_plugin;

void check(bool holds) {
  if (!holds) std::abort();
}

void checkTree(const AxTree& out, const AxTreeCaps& caps) {
  const auto& nodes = out.tree.nodes;
  check(!nodes.empty() && nodes.size() <= caps.nodes);
  check(out.domNodes.size() == nodes.size());
  check(nodes[0].role == qv::ui::SemanticsRole::document);
  // Each node's index, and how deep it is once its parent has been met.
  std::unordered_map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    check(at.emplace(nodes[i].id, i).second);
    check(nodes[i].name.size() <= caps.textBytes && nodes[i].value.size() <= caps.textBytes);
  }
  std::vector<std::size_t> depth(nodes.size(), 0);
  std::vector<bool> hasParent(nodes.size(), false);
  depth[0] = 1;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    check(depth[i] > 0);  // its parent came before it
    for (const std::int64_t child : nodes[i].children) {
      const auto found = at.find(child);
      check(found != at.end() && found->second > i && !hasParent[found->second]);
      hasParent[found->second] = true;
      depth[found->second] = depth[i] + 1;
      check(depth[found->second] <= caps.depth);
    }
  }
  for (std::size_t i = 1; i < nodes.size(); ++i) check(hasParent[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // As the client has it: parsed strictly, nested no deeper than a message may be.
  const json reply = parseEngineMessage(text);
  if (reply.is_null()) return 0;
  const json* nodes = field(reply, "nodes");
  if (nodes) {
    for (const AxTreeCaps& caps : {AxTreeCaps{}, AxTreeCaps{3, 2, 5}, AxTreeCaps{1, 1, 0}}) {
      if (const auto out = readAxTree(*nodes, caps)) checkTree(*out, caps);
    }
  }
  // Boxes are numbers the window can place: finite, never of a negative size.
  for (const auto& [dom, box] : snapshotBoxes(reply)) {
    check(std::isfinite(box.left) && std::isfinite(box.top));
    check(std::isfinite(box.width) && std::isfinite(box.height));
    check(box.width >= 0 && box.height >= 0);
  }
  return 0;
}
