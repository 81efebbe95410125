/*
 * Turns the engine's JSON replies about a page into the window's own types: accessibility nodes
 * into a flat semantics tree, layout boxes and quads into rectangles. readAxTree indexes the nodes
 * by id, then walks down from the root with its own stack, appending each kept node after its
 * parent so that tree.nodes and domNodes grow in step. snapshotBoxes keys its rectangles by
 * backend DOM id, the same kind of id that domNodes holds, so the two results can be joined.
 * Malformed entries are skipped one by one, and no state is kept between calls.
 */
#include "browser_plugin/chromium/ax_tree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "browser_plugin/chromium/json_fields.h"

namespace qv::browser_plugin {
namespace {

using json = nlohmann::json;
using ui::SemanticsRole;

// One row of kRoles. axRole compares `engine` with a name it has already lowered, so a row spelt
// with a capital would never match.
struct RoleName {
  std::string_view engine;  // lower case
  AxRole ours;
};

// The engine names ARIA roles by their ARIA name and its own roles in CamelCase; both are
// matched in lower case. Text runs inside a StaticText say again what it says.
constexpr RoleName kRoles[] = {
    {"rootwebarea", {SemanticsRole::document}},
    {"webarea", {SemanticsRole::document}},
    {"document", {SemanticsRole::document}},
    {"link", {SemanticsRole::link}},
    {"textbox", {SemanticsRole::textField}},
    {"searchbox", {SemanticsRole::textField}},
    {"textfield", {SemanticsRole::textField}},
    {"checkbox", {SemanticsRole::checkBox}},
    {"switch", {SemanticsRole::checkBox}},
    {"menuitemcheckbox", {SemanticsRole::checkBox}},
    {"radio", {SemanticsRole::radioButton}},
    {"menuitemradio", {SemanticsRole::radioButton}},
    {"combobox", {SemanticsRole::comboBox}},
    {"comboboxselect", {SemanticsRole::comboBox}},
    {"comboboxmenubutton", {SemanticsRole::comboBox}},
    {"comboboxgrouping", {SemanticsRole::comboBox}},
    {"list", {SemanticsRole::list}},
    {"listbox", {SemanticsRole::list}},
    {"listitem", {SemanticsRole::listItem}},
    {"option", {SemanticsRole::listItem}},
    {"menulistoption", {SemanticsRole::listItem}},
    {"img", {SemanticsRole::image}},
    {"image", {SemanticsRole::image}},
    {"heading", {SemanticsRole::heading}},
    {"button", {SemanticsRole::button}},
    {"togglebutton", {SemanticsRole::button}},
    {"popupbutton", {SemanticsRole::button}},
    {"statictext", {SemanticsRole::text}},
    {"text", {SemanticsRole::text}},
    {"inlinetextbox", {SemanticsRole::text, AxRoleUse::skipped}},
};

// Roles a user acts on by pressing them, focusable or not.
bool pressable(SemanticsRole role) {
  // A role missing here can still get the press action: readAxTree also gives it to nodes the
  // engine reports as focusable.
  switch (role) {
    case SemanticsRole::link:
    case SemanticsRole::button:
    case SemanticsRole::checkBox:
    case SemanticsRole::radioButton:
    case SemanticsRole::comboBox:
    case SemanticsRole::textField:
      return true;
    default:
      return false;
  }
}

std::optional<std::int64_t> decimalId(std::string_view text) {
  std::int64_t id = 0;
  // Any 18 digits fit in an int64, whose maximum has 19, so the length check alone rules out
  // overflow. Longer ids are refused even where they would fit.
  if (text.empty() || text.size() > 18) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole text must be used up, so "12a" fails. from_chars accepts a minus sign, hence the
  // separate test for negatives.
  if (error != std::errc() || end != text.data() + text.size() || id < 0) return std::nullopt;
  return id;
}

// The text of an AXValue: a string, or a number as the page would print it.
std::string valueText(const json& axValue) {
  const json* v = field(axValue, "value");
  if (!v) return {};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // dump() would write a number that is not finite as "null", which would then be shown as text;
    // it becomes empty instead.
    return std::isfinite(d) ? json(d).dump() : std::string();
  }
  // Booleans, nulls, arrays and objects read the same as a missing value.
  return {};
}

// Folds the node's property list into one bit mask. Each entry is a name with a wrapped value, so
// the value is unwrapped twice before it is tested. Entries without a name or value, and names not
// tested below, add nothing.
int statesOf(const json& node) {
  const json* properties = field(node, "properties");
  if (!properties || !properties->is_array()) return 0;
  int states = 0;
  for (const json& property : *properties) {
    const auto name = stringField(property, "name");
    if (!name) continue;
    const json& value = objectField(property, "value");
    const json* v = field(value, "value");
    if (!v) continue;
    // "mixed" counts as set, so a half-checked box is reported as checked. With checked "mixed"
    // and focusable true, the result is kSemanticsChecked | kSemanticsFocusable.
    const bool yes =
        (v->is_boolean() && v->get<bool>()) || (v->is_string() && (*v == "true" || *v == "mixed"));
    if (!yes) continue;
    if (*name == "focusable") states |= ui::kSemanticsFocusable;
    if (*name == "focused") states |= ui::kSemanticsFocused;
    if (*name == "checked" || *name == "pressed") states |= ui::kSemanticsChecked;
    if (*name == "disabled") states |= ui::kSemanticsDisabled;
    if (*name == "busy") states |= ui::kSemanticsBusy;
  }
  return states;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char above 0x7F may be.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

// A name not in the table yields a default AxRole, role `other` and use `kept`, so a node with an
// unknown role still appears in the tree.
AxRole axRole(std::string_view engineRole) {
  const std::string name = lower(engineRole);
  for (const auto& entry : kRoles) {
    if (entry.engine == name) return entry.ours;
  }
  return {};
}

std::string cutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[limit] exists, since the text is longer than limit, and is the first byte to go. If it
  // starts a character the cut is clean. For "aé" (61 C3 A9) with limit 2, text[2] is A9, a
  // continuation byte, so end steps back to 1 and "a" is left.
  std::size_t end = limit;
  // Back to the first byte of the character the cut falls in.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::optional<AxTree> readAxTree(const json& nodes, const AxTreeCaps& caps) {
  // The document itself needs one node and depth 1, so with either cap at zero there is no room
  // even for it.
  if (!nodes.is_array() || caps.nodes == 0 || caps.depth == 0) return std::nullopt;
  // The keys are views into strings inside `nodes`, which must stay unchanged while this map is in
  // use. emplace does not overwrite, so of two nodes with the same id the first one wins.
  std::unordered_map<std::string_view, const json*> byId;
  byId.reserve(nodes.size());
  const json* root = nullptr;
  for (const json& node : nodes) {
    const json* id = field(node, "nodeId");
    if (!id || !id->is_string()) continue;
    byId.emplace(id->get_ref<const std::string&>(), &node);
    // The first node with a string id and no parentId is the root. Later ones without a parent are
    // reached only if some childIds names them.
    if (!root && !field(node, "parentId")) root = &node;
  }
  if (!root) return std::nullopt;
  // The root was chosen only after its nodeId proved to be a string. It is kept whatever its role,
  // so an id that is not decimal fails the whole read.
  const auto rootId = decimalId(*stringField(*root, "nodeId"));
  if (!rootId) return std::nullopt;

  AxTree out;
  std::unordered_set<const json*> visited;
  // Numeric ids already given out. `visited` cannot replace it: "7" and "07" are different nodes
  // in byId but the same number, and ids in the output must be unique.
  std::unordered_set<std::int64_t> taken;
  struct Visit {
    const json* node;
    std::optional<std::size_t> parent;  // index in out.tree.nodes of the nearest kept ancestor
    std::size_t depth;                  // of that ancestor
  };
  // Explicit, so that no nesting of the page's reaches the thread's stack.
  std::vector<Visit> stack{{root, std::nullopt, 0}};
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    // Reached twice: the page's tree loops or shares a child.
    if (!visited.insert(visit.node).second) continue;
    const json& node = *visit.node;
    const auto id = decimalId(stringField(node, "nodeId").value_or(""));
    const AxRole role = axRole(stringField(objectField(node, "role"), "value").value_or(""));
    const bool isRoot = visit.node == root;
    const bool kept =
        isRoot || (id && !taken.count(*id) && !boolField(node, "ignored").value_or(false) &&
                   role.use == AxRoleUse::kept);
    // A node left out hands its own parent and depth on to its children, so they attach to the
    // nearest kept ancestor and skipped layers do not count towards the depth cap.
    std::optional<std::size_t> parent = visit.parent;
    std::size_t depth = visit.depth;
    if (kept) {
      // Leaving before the children are pushed drops the whole branch, while other branches go on.
      // The node cap below ends the walk instead, since nothing more could be added.
      if (visit.depth + 1 > caps.depth) continue;
      if (out.tree.nodes.size() >= caps.nodes) break;
      taken.insert(*id);
      ui::SemanticsNode ours;
      ours.id = *id;
      ours.role = isRoot ? ui::SemanticsRole::document : role.role;
      ours.name = cutUtf8(valueText(objectField(node, "name")), caps.textBytes);
      ours.value = cutUtf8(valueText(objectField(node, "value")), caps.textBytes);
      ours.states = statesOf(node);
      const auto dom = intField(node, "backendDOMNodeId");
      // Without a DOM id a node is listed but offers no actions. With one, a plain link gets
      // press, and a focusable list item gets both press and focus.
      if (dom) {
        if (pressable(ours.role) || (ours.states & ui::kSemanticsFocusable)) {
          ours.actions.push_back(ui::SemanticsAction::press);
        }
        if (ours.states & ui::kSemanticsFocusable) {
          ours.actions.push_back(ui::SemanticsAction::focus);
        }
      }
      // Kept as an index because later push_backs may move the nodes. The parent's children list,
      // by contrast, holds ids.
      const std::size_t index = out.tree.nodes.size();
      out.tree.nodes.push_back(std::move(ours));
      out.domNodes.push_back(dom);
      if (parent) out.tree.nodes[*parent].children.push_back(*id);
      parent = index;
      depth = visit.depth + 1;
    }
    const json* children = field(node, "childIds");
    if (!children || !children->is_array()) continue;
    // Pushed last to first, so that the first child is on top of the stack. For children 2 and 3,
    // node 2 and everything under it is visited before 3, which gives reading order. Ids that no
    // node carries are passed over.
    for (auto child = children->rbegin(); child != children->rend(); ++child) {
      if (!child->is_string()) continue;
      const auto found = byId.find(child->get_ref<const std::string&>());
      if (found != byId.end()) stack.push_back({found->second, parent, depth});
    }
  }
  return out;
}

namespace {

// For example, {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
graphics::Rect around(const graphics::Rect& a, const graphics::Rect& b) {
  const double left = std::min(a.left, b.left);
  const double top = std::min(a.top, b.top);
  return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

bool finiteNumber(const json& n) {
  return n.is_number() && std::isfinite(n.get<double>());
}

// Far boxes less a far scroll, or the box around far boxes, can be past what a double holds.
bool finiteRect(const graphics::Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

}  // namespace

std::unordered_map<std::int64_t, graphics::Rect> snapshotBoxes(const json& reply) {
  std::unordered_map<std::int64_t, graphics::Rect> boxes;
  const json* documents = field(reply, "documents");
  if (!documents || !documents->is_array() || documents->empty()) return boxes;
  const json& document = (*documents)[0];
  // The reply is laid out in columns: nodeIndex[i] and bounds[i] describe one box, and
  // nodeIndex[i] is a position in backendNodeId. If nodeIndex[0] is 2 and backendNodeId[2] is 57,
  // bounds[0] belongs to DOM node 57.
  const json* backendIds = field(objectField(document, "nodes"), "backendNodeId");
  const json& layout = objectField(document, "layout");
  const json* nodeIndex = field(layout, "nodeIndex");
  const json* bounds = field(layout, "bounds");
  if (!backendIds || !backendIds->is_array() || !nodeIndex || !nodeIndex->is_array() || !bounds ||
      !bounds->is_array()) {
    return boxes;
  }
  const double scrollX = numberField(document, "scrollOffsetX").value_or(0);
  const double scrollY = numberField(document, "scrollOffsetY").value_or(0);
  // The two columns may differ in length; only positions present in both make a box.
  const std::size_t count = std::min(nodeIndex->size(), bounds->size());
  for (std::size_t i = 0; i < count; ++i) {
    const json& index = (*nodeIndex)[i];
    const json& box = (*bounds)[i];
    if (!index.is_number_integer() || !box.is_array() || box.size() != 4 ||
        !std::all_of(box.begin(), box.end(), finiteNumber)) {
      continue;
    }
    const auto at = index.get<std::int64_t>();
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (at < 0 || static_cast<std::size_t>(at) >= backendIds->size()) continue;
    const json& id = (*backendIds)[static_cast<std::size_t>(at)];
    if (!id.is_number_integer()) continue;
    // A box at x 1200 with the page scrolled by 1000 lands at 200. A scroll that is not finite
    // counts as none.
    const graphics::Rect rect{box[0].get<double>() - (std::isfinite(scrollX) ? scrollX : 0),
                              box[1].get<double>() - (std::isfinite(scrollY) ? scrollY : 0),
                              box[2].get<double>(), box[3].get<double>()};
    if (!finiteRect(rect) || rect.width < 0 || rect.height < 0) continue;
    // emplace leaves an existing entry alone, so `it` then points to the box gathered so far. If
    // the union is not finite, that box stays as it was.
    auto [it, added] = boxes.emplace(id.get<std::int64_t>(), rect);
    if (added) continue;
    if (const auto both = around(it->second, rect); finiteRect(both)) it->second = both;
  }
  return boxes;
}

std::optional<graphics::Rect> quadsBounds(const json& reply) {
  const json* quads = field(reply, "quads");
  if (!quads || !quads->is_array()) return std::nullopt;
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Inverted infinities let the first point set all four edges. If no quad is accepted, left stays
  // greater than right, which is what the test after the loop looks for.
  double left = inf, top = inf, right = -inf, bottom = -inf;
  for (const json& quad : *quads) {
    if (!quad.is_array() || quad.size() != 8) continue;
    const bool numbers = std::all_of(quad.begin(), quad.end(), [](const json& n) {
      return n.is_number() && std::isfinite(n.get<double>());
    });
    // A quad is checked as a whole before any corner counts, so a bad one cannot stretch the box
    // with its good numbers.
    if (!numbers) continue;
    // The eight numbers are four x, y corners. (10,10), (30,10), (30,20), (10,20) give the box
    // {10, 10, 20, 10}.
    for (std::size_t i = 0; i < 8; i += 2) {
      const double x = quad[i].get<double>();
      const double y = quad[i + 1].get<double>();
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (left > right) return std::nullopt;
  return graphics::Rect{left, top, right - left, bottom - top};
}

}  // namespace qv::browser_plugin
