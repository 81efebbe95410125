// The engine's accessibility tree decoded into semantics nodes, held to its caps.

#include "browser_plugin/chromium/ax_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::browser_plugin {
namespace {

using json = nlohmann::json;
using ui::SemanticsRole;

// Builds one engine node in the shape of the engine's JSON. Its DOM node id is 1000 plus the node
// id, so a test can tell where a decoded node came from: node 2 carries 1002. The id must start
// with a number, as std::stoll throws otherwise; a case that wants a bad id passes a number here
// and replaces nodeId through `extra`.
json axNode(const std::string& id, const std::string& role, std::vector<std::string> children = {},
            json extra = json::object()) {
  json node = {{"nodeId", id},
               {"role", {{"type", "role"}, {"value", role}}},
               {"childIds", children},
               {"backendDOMNodeId", 1000 + std::stoll(id)}};
  // Written last, so that a case can replace any of the fields above, such as a role or a list of
  // children of the wrong type.
  for (auto& [key, value] : extra.items()) node[key] = value;
  return node;
}

// Keeps the order of the node vector, so comparing the result checks reading order as well as
// which nodes are there.
std::vector<std::int64_t> ids(const ui::SemanticsTree& tree) {
  std::vector<std::int64_t> out;
  for (const auto& n : tree.nodes) out.push_back(n.id);
  return out;
}

TEST(AxTree, EngineRolesMapToOursAndTheRestIsOther) {
  // A row that leaves out the third member expects the node to be kept; InlineTextBox is the one
  // row that expects skipped. The two spellings of StaticText hold the lookup to ignoring case
  // there, and the link row with a newline holds it to matching the whole string.
  struct Case {
    const char* engine;
    SemanticsRole ours;
    AxRoleUse use = AxRoleUse::kept;
  };
  const Case cases[] = {
      {"RootWebArea", SemanticsRole::document},
      {"link", SemanticsRole::link},
      {"textbox", SemanticsRole::textField},
      {"searchbox", SemanticsRole::textField},
      {"checkbox", SemanticsRole::checkBox},
      {"switch", SemanticsRole::checkBox},
      {"radio", SemanticsRole::radioButton},
      {"combobox", SemanticsRole::comboBox},
      {"ComboBoxSelect", SemanticsRole::comboBox},
      {"list", SemanticsRole::list},
      {"listbox", SemanticsRole::list},
      {"listitem", SemanticsRole::listItem},
      {"option", SemanticsRole::listItem},
      {"img", SemanticsRole::image},
      {"image", SemanticsRole::image},
      {"heading", SemanticsRole::heading},
      {"button", SemanticsRole::button},
      {"ToggleButton", SemanticsRole::button},
      {"StaticText", SemanticsRole::text},
      {"STATICTEXT", SemanticsRole::text},
      {"InlineTextBox", SemanticsRole::text, AxRoleUse::skipped},
      {"generic", SemanticsRole::other},
      {"paragraph", SemanticsRole::other},
      {"navigation", SemanticsRole::other},
      {"", SemanticsRole::other},
      {"link\n", SemanticsRole::other},
  };
  for (const auto& c : cases) {
    const AxRole role = axRole(c.engine);
    // The role is compared for the skipped row too: InlineTextBox still maps to text although its
    // node is not used.
    EXPECT_EQ(role.role, c.ours) << c.engine;
    EXPECT_EQ(role.use, c.use) << c.engine;
  }
}

TEST(AxTree, NodesCarryNameValueStatesAndActions) {
  // The JSON library reads a braced list as an object when each element is a pair that starts with
  // a string, and as an array otherwise, so the depth of the braces decides the shape:
  // `properties` below is an array of objects, each with a name and a nested value.
  const json nodes = {
      axNode("1", "RootWebArea", {"2", "3", "4", "5"}, {{"name", {{"value", "Page"}}}}),
      axNode(
          "2", "textbox", {},
          {{"name", {{"type", "computedString"}, {"value", "Email"}}},
           {"value", {{"type", "string"}, {"value", "a@b.c"}}},
           {"properties",
            {{{"name", "focusable"}, {"value", {{"type", "booleanOrUndefined"}, {"value", true}}}},
             {{"name", "focused"}, {"value", {{"value", true}}}},
             {{"name", "disabled"}, {"value", {{"value", false}}}}}}}),
      axNode("3", "checkbox", {},
             {{"properties",
               {{{"name", "checked"}, {"value", {{"type", "tristate"}, {"value", "mixed"}}}},
                {{"name", "disabled"}, {"value", {{"value", true}}}},
                {{"name", "busy"}, {"value", {{"value", "true"}}}}}}}),
      axNode("4", "slider", {}, {{"value", {{"value", 42}}}, {"properties", "not a list"}}),
      // A link whose DOM node is unknown cannot be acted on.
      json({{"nodeId", "5"}, {"role", {{"value", "link"}}}, {"name", {{"value", 7}}}}),
  };
  const auto read = readAxTree(nodes);
  ASSERT_TRUE(read);
  const auto& t = read->tree;
  // Ends the test if the count is off, since the checks below index the nodes by position.
  ASSERT_EQ(ids(t), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(t.nodes[0].role, SemanticsRole::document);
  EXPECT_EQ(t.nodes[0].name, "Page");
  EXPECT_EQ(t.nodes[0].children, (std::vector<std::int64_t>{2, 3, 4, 5}));
  EXPECT_EQ(t.nodes[1].name, "Email");
  EXPECT_EQ(t.nodes[1].value, "a@b.c");
  // The property `disabled` is present but false, so its bit must stay clear.
  EXPECT_EQ(t.nodes[1].states, ui::kSemanticsFocusable | ui::kSemanticsFocused);
  // The order of the actions is part of the comparison: press first, then focus, which this node
  // gets along with its focusable property.
  EXPECT_EQ(t.nodes[1].actions, (std::vector<ui::SemanticsAction>{ui::SemanticsAction::press,
                                                                  ui::SemanticsAction::focus}));
  // A tristate of "mixed" counts as checked, and busy given as the string "true" counts like the
  // boolean.
  EXPECT_EQ(t.nodes[2].states, ui::kSemanticsChecked | ui::kSemanticsDisabled | ui::kSemanticsBusy);
  // Being disabled does not take press away, and without a focusable property there is no focus
  // action.
  EXPECT_EQ(t.nodes[2].actions, std::vector<ui::SemanticsAction>{ui::SemanticsAction::press});
  EXPECT_EQ(t.nodes[3].role, SemanticsRole::other);
  // A numeric value becomes text. The same node's `properties` is a string instead of a list,
  // which must give no states but not lose the node.
  EXPECT_EQ(t.nodes[3].value, "42");
  EXPECT_EQ(t.nodes[3].states, 0);
  // This node has a DOM node, 1004, so it is its role, mapped to other and not focusable, that
  // leaves it without actions.
  EXPECT_TRUE(t.nodes[3].actions.empty());
  EXPECT_EQ(t.nodes[4].name, "7");
  EXPECT_TRUE(t.nodes[4].actions.empty());
  // domNodes runs parallel to the nodes: entry i is the DOM node of nodes[i], and it is empty for
  // the link, which was written without one.
  EXPECT_EQ(read->domNodes,
            (std::vector<std::optional<std::int64_t>>{1001, 1002, 1003, 1004, std::nullopt}));
}

// The engine's ignored nodes (and text runs) go; what is under them takes their place, in order.
TEST(AxTree, IgnoredNodesAreLeftOutAndTheirChildrenLifted) {
  // Node 1 names 2 and 6. Node 2 is ignored, so 3 and 4 stand in for it; 4 is ignored as well, so
  // 7 stands in for 4. That leaves 3, 7, 6 under node 1, and lifting has to work through several
  // levels.
  const json nodes = {
      axNode("1", "RootWebArea", {"2", "6"}),
      axNode("2", "none", {"3", "4"}, {{"ignored", true}}),
      axNode("3", "heading", {"5"}),
      axNode("4", "Ignored", {"7"}, {{"ignored", true}}),
      axNode("5", "StaticText", {"8"}),
      axNode("6", "button"),
      axNode("7", "link"),
      axNode("8", "InlineTextBox"),
  };
  const auto read = readAxTree(nodes);
  ASSERT_TRUE(read);
  const auto& t = read->tree;
  // Depth first: the heading 3 and its text 5 come before 7, though 7 is a direct child of the
  // root and 5 is not.
  EXPECT_EQ(ids(t), (std::vector<std::int64_t>{1, 3, 5, 7, 6}));
  EXPECT_EQ(t.find(1)->children, (std::vector<std::int64_t>{3, 7, 6}));
  EXPECT_EQ(t.find(3)->children, (std::vector<std::int64_t>{5}));
  // The InlineTextBox 8 was its one child and is skipped by role, not by an ignored flag.
  EXPECT_TRUE(t.find(5)->children.empty());
  // Left-out nodes must leave no entry in domNodes, or every later index would point at the wrong
  // DOM node.
  EXPECT_EQ(read->domNodes.size(), t.nodes.size());
}

TEST(AxTree, ABadTreeGivesNothingOrWhatItCanAndNeverLoops) {
  // An absent `ids` means that readAxTree must return nothing at all, as opposed to a tree with
  // fewer nodes.
  struct Case {
    const char* why;
    json nodes;
    std::optional<std::vector<std::int64_t>> ids;
  };
  // In the first bad-root row node 1 names itself as parent, so no node can be the root. In the
  // looping row node 1 names 2 twice, the unknown 9 and itself; 2 is taken once, and node 3 is
  // absent because nothing leads to it. "2" and "02" are different strings but the same number, so
  // one of the two nodes is kept.
  const Case cases[] = {
      {"not a list", json::object(), std::nullopt},
      {"empty", json::array(), std::nullopt},
      {"no node without a parent",
       {axNode("1", "RootWebArea", {}, {{"parentId", "1"}})},
       std::nullopt},
      {"a root whose id is no number",
       {axNode("1", "RootWebArea", {}, {{"nodeId", "x"}})},
       std::nullopt},
      {"a node without an id is lifted",
       {axNode("1", "RootWebArea", {"n"}), axNode("2", "button", {"3"}, {{"nodeId", "n"}}),
        axNode("3", "link")},
       std::vector<std::int64_t>{1, 3}},
      {"children that loop back, repeat, or are unknown",
       {axNode("1", "RootWebArea", {"2", "2", "9", "1"}), axNode("2", "button", {"1", "2"}),
        json("not a node"), axNode("3", "link", {}, {{"childIds", {1, "2"}}})},
       std::vector<std::int64_t>{1, 2}},
      {"two nodes of one id",
       {axNode("1", "RootWebArea", {"2", "02"}), axNode("2", "button"),
        axNode("2", "link", {}, {{"nodeId", "02"}})},
       std::vector<std::int64_t>{1, 2}},
      {"fields of other types",
       {axNode("1", "RootWebArea", {"2"}, {{"name", "plain"}, {"backendDOMNodeId", "1"}}),
        axNode("2", "button", {}, {{"role", 5}, {"ignored", "yes"}, {"value", {{"value", {1}}}}})},
       std::vector<std::int64_t>{1, 2}},
  };
  for (const auto& c : cases) {
    const auto read = readAxTree(c.nodes);
    // Both must agree before *c.ids is read below, so a mismatch ends the test here.
    ASSERT_EQ(read.has_value(), c.ids.has_value()) << c.why;
    if (read) {
      EXPECT_EQ(ids(read->tree), *c.ids) << c.why;
    }
  }
}

TEST(AxTree, AHugeTreeKeepsItsFirstNodesInReadingOrder) {
  // A root with 1,000 sections of 99 buttons: 100,001 nodes.
  json nodes = json::array();
  std::vector<std::string> sections;
  // Section s has the id 2 + 100s and its buttons take the 99 ids after it, so no two nodes share
  // one: section 0 is 2 with buttons 3 to 101, and section 1 is 102.
  for (int s = 0; s < 1000; ++s) sections.push_back(std::to_string(2 + s * 100));
  nodes.push_back(axNode("1", "RootWebArea", sections));
  for (int s = 0; s < 1000; ++s) {
    const int section = 2 + s * 100;
    std::vector<std::string> buttons;
    for (int b = 1; b < 100; ++b) buttons.push_back(std::to_string(section + b));
    nodes.push_back(axNode(std::to_string(section), "list", buttons));
    for (int b = 1; b < 100; ++b) nodes.push_back(axNode(std::to_string(section + b), "button"));
  }
  const auto read = readAxTree(nodes);
  ASSERT_TRUE(read);
  const auto& t = read->tree;
  ASSERT_EQ(t.nodes.size(), 10'000u);
  EXPECT_EQ(read->domNodes.size(), 10'000u);
  // The document, then 99 whole sections, then the first 99 nodes of the 100th.
  EXPECT_EQ(t.nodes[1].id, 2);
  EXPECT_EQ(t.nodes[2].id, 3);
  // Index 0 is the document, 1 the first section and 2 to 100 its 99 buttons, so 101 is the second
  // section.
  EXPECT_EQ(t.nodes[101].id, 102);
  // The document and 99 whole sections make 9,901 nodes, which leaves 99: section 9902 and its
  // first 98 buttons, ending at id 10000.
  EXPECT_EQ(t.nodes.back().id, 2 + 99 * 100 + 98);
  // 99 whole sections and the partly kept one.
  EXPECT_EQ(t.nodes[0].children.size(), 100u) << "no child that was dropped is named";
  for (const auto& n : t.nodes) {
    for (auto child : n.children) ASSERT_NE(t.find(child), nullptr) << child;
  }
}

TEST(AxTree, DeepNestingStopsAtTheDepthCapWithoutRecursion) {
  // 100,000 nested groups, each also holding a button: what is deeper than 256 goes.
  constexpr int kDepth = 100'000;
  json nodes = json::array();
  for (int i = 1; i <= kDepth; ++i) {
    // Group i has the id i and its button 100,000 + i. The button is named before the next group,
    // so it precedes the whole rest of the nesting in reading order.
    std::vector<std::string> children{std::to_string(kDepth + i)};
    if (i < kDepth) children.push_back(std::to_string(i + 1));
    json node = axNode(std::to_string(i), i == 1 ? "RootWebArea" : "group", children);
    // The buttons get no parentId, so node 1 is not the only node without one; being first in the
    // list, it is still the one the tree must start from.
    if (i > 1) node["parentId"] = std::to_string(i - 1);
    nodes.push_back(node);
    nodes.push_back(axNode(std::to_string(kDepth + i), "button"));
  }
  const auto read = readAxTree(nodes);
  ASSERT_TRUE(read);
  const auto& t = read->tree;
  // Groups 1..256 and the buttons of groups 1..255 (a button of group 256 would be at 257).
  EXPECT_EQ(t.nodes.size(), 256u + 255u);
  EXPECT_NE(t.find(256), nullptr);
  EXPECT_EQ(t.find(257), nullptr);
  // The button of group 255 sits at depth 256, the last level kept.
  EXPECT_NE(t.find(kDepth + 255), nullptr);
  EXPECT_EQ(t.find(kDepth + 256), nullptr);
  // Its button and group 257 were both cut, and a cut child must not stay named.
  EXPECT_TRUE(t.find(256)->children.empty());
}

TEST(AxTree, NamesAndValuesAreCutAtACharacterBoundary) {
  // "é" is two bytes: 4 KiB falls inside the 2049th.
  std::string accents;
  // 512 × 1,024 characters of two bytes make 1 MiB, the same size as `plain`.
  for (int i = 0; i < 512 * 1024; ++i) accents += "\xC3\xA9";
  const std::string plain(1 << 20, 'a');
  const json nodes = {axNode("1", "RootWebArea", {"2"}, {{"name", {{"value", accents}}}}),
                      axNode("2", "textbox", {}, {{"value", {{"value", plain}}}})};
  const auto read = readAxTree(nodes);
  ASSERT_TRUE(read);
  // 4,096 bytes hold 2,048 of these characters whole.
  EXPECT_EQ(read->tree.nodes[0].name.size(), 4096u);
  EXPECT_EQ(read->tree.nodes[0].name, accents.substr(0, 4096));
  EXPECT_EQ(read->tree.nodes[1].value.size(), 4096u);

  struct Cut {
    std::string text;
    std::size_t limit;
    std::string kept;
  };
  // Where the limit falls inside a character, the whole character goes: "ab" and a two-byte
  // character at limit 3 give back two bytes, not three. A hex escape takes in all hex digits that
  // follow it, so the letters placed after one here must not be a to f.
  const Cut cuts[] = {
      {"abc", 3, "abc"},
      {"ab\xC3\xA9", 3, "ab"},
      {"a\xE2\x82\xAC", 3, "a"},  // € is three bytes
      {"\xF0\x9F\x98\x80z", 4, "\xF0\x9F\x98\x80"},
      {"\xF0\x9F\x98\x80", 2, ""},
      {"\x80\x80\x80x", 2, ""},  // stray continuation bytes: nothing of them
  };
  for (const auto& c : cuts) EXPECT_EQ(cutUtf8(c.text, c.limit), c.kept) << c.text;
}

TEST(AxTree, QuadsGiveTheBoxAroundThemAll) {
  struct Case {
    const char* why;
    json reply;
    std::optional<graphics::Rect> box;
  };
  // A quad is four corners as x, y pairs. In the second row x runs from 0 to 90 and y from 0 to 20
  // over both quads, hence one box of 90 by 20. In the third, the quad of three numbers and the
  // one holding a string are dropped, and the last alone gives the box.
  const Case cases[] = {
      {"one quad",
       {{"quads", {{10, 20, 110, 20, 110, 70, 10, 70}}}},
       graphics::Rect{10, 20, 100, 50}},
      {"a link over two lines",
       {{"quads", {{50, 0, 90, 0, 90, 10, 50, 10}, {0, 10, 30, 10, 30, 20, 0, 20}}}},
       graphics::Rect{0, 0, 90, 20}},
      {"bad quads are passed over",
       {{"quads", {{1, 2, 3}, {"a", 0, 0, 0, 0, 0, 0, 0}, {0, 0, 4, 0, 4, 4, 0, 4}}}},
       graphics::Rect{0, 0, 4, 4}},
      {"none", {{"quads", json::array()}}, std::nullopt},
      {"not a list", {{"quads", "x"}}, std::nullopt},
      {"missing", json::object(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(quadsBounds(c.reply), c.box) << c.why;
}

TEST(AxTree, SnapshotBoxesAreTheMainDocumentsLessItsScroll) {
  // Builds a reply with a horizontal scroll of 10 and, unless a case says otherwise, a vertical
  // one of 100, so a box at 10, 100 comes out at 0, 0. The second document reuses DOM node 7, so
  // that a box taken from it would show up in the results.
  const auto snapshot = [](json nodes, json layout, json scrollY = 100) {
    return json{{"documents",
                 {{{"nodes", {{"backendNodeId", nodes}}},
                   {"layout", layout},
                   {"scrollOffsetX", 10},
                   {"scrollOffsetY", scrollY}},
                  // A frame's document: never the page's boxes.
                  {{"nodes", {{"backendNodeId", {7}}}},
                   {"layout", {{"nodeIndex", {0}}, {"bounds", {{0, 0, 1, 1}}}}}}}}};
  };
  using Boxes = std::unordered_map<std::int64_t, graphics::Rect>;
  struct Case {
    const char* why;
    json reply;
    Boxes boxes;
  };
  // nodeIndex points into the list of DOM ids, not at an id: index 2 in the first row is node 7,
  // whose 20, 300 becomes 10, 200. In the second row the boxes span 0 to 90 and 0 to 20 once
  // scrolled. Of the bad entries, one has an id that is a string, one a negative width, two an
  // index out of range, one an index that is a string, and one three numbers.
  const Case cases[] = {
      {"boxes by DOM node",
       snapshot({5, 6, 7},
                {{"nodeIndex", {0, 2}}, {"bounds", {{10, 100, 50, 20}, {20, 300, 5, 5}}}}),
       {{5, {0, 0, 50, 20}}, {7, {10, 200, 5, 5}}}},
      {"a node in several boxes gets the box around them",
       snapshot({5}, {{"nodeIndex", {0, 0}}, {"bounds", {{60, 100, 40, 10}, {10, 110, 30, 10}}}}),
       {{5, {0, 0, 90, 20}}}},
      {"bad entries are passed over",
       snapshot({5, "x", 7}, {{"nodeIndex", {0, 1, 2, 9, -1, "0", 2}},
                              {"bounds",
                               {{10, 100, 1, 1},
                                {10, 100, 1, 1},
                                {10, 100, -1, 1},
                                {10, 100, 1, 1},
                                {10, 100, 1, 1},
                                {10, 100, 1, 1},
                                {10, 100, 1}}}}),
       {{5, {0, 0, 1, 1}}}},
      {"a scroll that is no number counts as none",
       snapshot({5}, {{"nodeIndex", {0}}, {"bounds", {{10, 100, 1, 1}}}}, "far"),
       {{5, {0, 100, 1, 1}}}},
      {"a box placed past what a number holds once the scroll is taken off is passed over",
       {{"documents",
         {{{"nodes", {{"backendNodeId", {5, 6}}}},
           {"layout", {{"nodeIndex", {0, 1}}, {"bounds", {{1e308, 100, 1, 1}, {10, 100, 1, 1}}}}},
           {"scrollOffsetX", -1e308},
           {"scrollOffsetY", 0}}}}},
       {{6, {1e308, 100, 1, 1}}}},
      {"boxes whose box around them is past what a number holds keep the first",
       snapshot({5},
                {{"nodeIndex", {0, 0}}, {"bounds", {{-1e308, 100, 1, 1}, {1e308, 100, 1e308, 1}}}}),
       {{5, {-1e308, 0, 1, 1}}}},
      {"no layout", snapshot({5}, json::object()), {}},
      {"no documents", json::object(), {}},
      {"documents of another type", {{"documents", {1, 2}}}, {}},
  };
  // In the overflow rows, 1e308 less a scroll of -1e308 is past the largest double, so node 5 is
  // dropped while node 6, at 10, lands on 1e308. When joining two boxes would overflow, the first
  // box stays as it was.
  for (const auto& c : cases) EXPECT_EQ(snapshotBoxes(c.reply), c.boxes) << c.why;
}

}  // namespace
}  // namespace qv::browser_plugin
