/*
 * Checks how a flat list of semantics nodes, linked by child ids, becomes an index that can be
 * walked, searched and compared with another one. The tests build trees with node(), pass them to
 * SemanticsIndex and read ids back, with -1 standing for no node. The first test settles which
 * nodes and child links are kept; the answers about parents, siblings, points, focus and changes
 * rest on those kept links. Most tests are tables, and each failure prints the row's text, id or
 * point.
 */
#include "desktop/common/semantics_index.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qv::desktop {
namespace {

using ui::SemanticsNode;
using ui::SemanticsRole;
using ui::SemanticsTree;
using Ids = std::vector<std::int64_t>;

// Id 0 gets the window role and every other id the group role, so a table can describe a tree by
// ids alone.
SemanticsNode node(std::int64_t id, Ids children = {}, graphics::Rect rect = {}) {
  SemanticsNode n;
  n.id = id;
  n.role = id == 0 ? SemanticsRole::window : SemanticsRole::group;
  n.children = std::move(children);
  n.rect = rect;
  return n;
}

// Keeps the order of nodes(), so comparing the result checks the order of the walk as well as
// which nodes were kept.
Ids idsOf(const SemanticsIndex& index) {
  Ids ids;
  for (const auto& n : index.nodes()) ids.push_back(n.id);
  return ids;
}

TEST(SemanticsIndex, KeepsWhatTheWindowLeadsToOnceSoThatEveryWalkEnds) {
  struct Case {
    const char* why;
    std::vector<SemanticsNode> nodes;
    Ids kept;  // parents first, children in reading order
    Ids rootChildren;
  };
  // The walk starts at the window and goes down before it goes sideways. In the second row 0 leads
  // to 1 and 1 to 3, so 3 is already taken when 2 names it and the order is 0, 1, 3, 2. Where two
  // nodes share id 1 the first one counts: its child 2 is kept, and 3, named only by the second,
  // is dropped.
  const Case cases[] = {
      {"a plain tree", {node(0, {1, 2}), node(1, {3}), node(2), node(3)}, {0, 1, 3, 2}, {1, 2}},
      {"a child named twice belongs to the first parent met",
       {node(0, {1, 2}), node(1, {3}), node(2, {3}), node(3)},
       {0, 1, 3, 2},
       {1, 2}},
      {"a child named twice by one parent", {node(0, {1, 1}), node(1)}, {0, 1}, {1}},
      {"a child no node stands for", {node(0, {9, 1}), node(1)}, {0, 1}, {1}},
      {"a cycle back to the window", {node(0, {1}), node(1, {0})}, {0, 1}, {1}},
      {"a cycle below", {node(0, {1}), node(1, {2}), node(2, {1})}, {0, 1, 2}, {1}},
      {"a node nothing leads to", {node(0, {1}), node(1), node(5, {1})}, {0, 1}, {1}},
      {"a second node of an id",
       {node(0, {1}), node(1, {2}), node(1, {3}), node(2), node(3)},
       {0, 1, 2},
       {1}},
      {"children listed before their parent",
       {node(0, {2}), node(1), node(2, {1})},
       {0, 2, 1},
       {2}},
      {"a first node that is not the window's", {node(1, {0}), node(0)}, {}, {}},
      {"no nodes", {}, {}, {}},
  };
  for (const Case& c : cases) {
    const SemanticsIndex index(SemanticsTree{c.nodes});
    EXPECT_EQ(idsOf(index), c.kept) << c.why;
    EXPECT_EQ(index.empty(), c.kept.empty()) << c.why;
    // The rows that keep nothing have no window either, so find gives null there and an empty list
    // is compared instead.
    const SemanticsNode* root = index.find(0);
    EXPECT_EQ(root ? root->children : Ids{}, c.rootChildren) << c.why;
  }
}

TEST(SemanticsIndex, ADeepTreeNeedsNoDeepStack) {
  // Every node but the last has one child, which makes a chain of 200000 levels. A walk that
  // called itself once per level would need that many stack frames.
  constexpr std::int64_t kDepth = 200000;
  SemanticsTree tree;
  for (std::int64_t id = 0; id < kDepth; ++id) {
    tree.nodes.push_back(node(id, id + 1 < kDepth ? Ids{id + 1} : Ids{}));
  }
  const SemanticsIndex index(tree);
  // Must hold before the next check, which follows the pointer from parentOf without testing it.
  ASSERT_EQ(index.nodes().size(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(index.parentOf(kDepth - 1)->id, kDepth - 2);
}

TEST(SemanticsIndex, ParentsAndSiblingsFollowTheKeptChildren) {
  // 0 ─ 1 ─ 4
  //   ├ 2      (9 is named but missing, so 3 follows 2)
  //   └ 3
  const SemanticsIndex index(
      SemanticsTree{{node(0, {1, 2, 9, 3}), node(1, {4}), node(2), node(3), node(4)}});
  // No node here has a negative id, so -1 can stand for a null pointer in the table.
  auto id = [](const SemanticsNode* n) { return n ? n->id : -1; };
  struct Case {
    std::int64_t of;
    std::int64_t parent, next, previous;
  };
  // Node 4 is an only child: it has no siblings, and the step does not carry on to the children of
  // another parent. The missing id 9 gets no answer from any of the three calls.
  const Case cases[] = {
      {0, -1, -1, -1}, {1, 0, 2, -1}, {2, 0, 3, 1}, {3, 0, -1, 2}, {4, 1, -1, -1}, {9, -1, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(id(index.parentOf(c.of)), c.parent) << c.of;
    EXPECT_EQ(id(index.sibling(c.of, SiblingStep::next)), c.next) << c.of;
    EXPECT_EQ(id(index.sibling(c.of, SiblingStep::previous)), c.previous) << c.of;
  }
  EXPECT_EQ(index.find(9), nullptr);
}

TEST(SemanticsIndex, APointFindsTheDeepestOfTheTopmostNodes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A page under a dialog that overlaps it; a button inside the dialog; a box of no number.
  const SemanticsIndex index(SemanticsTree{{
      node(0, {1, 2, 5}, {0, 0, 800, 600}),
      node(1, {}, {0, 0, 800, 600}),
      node(2, {3}, {200, 100, 400, 300}),
      node(3, {}, {250, 300, 100, 40}),
      node(5, {}, {nan, nan, 800, 600}),
  }});
  struct Case {
    graphics::Offset at;
    std::int64_t found;
  };
  const Case cases[] = {
      {{10, 10}, 1},   {{210, 110}, 2}, {{260, 310}, 3}, {{799, 599}, 1},
      {{800, 10}, -1}, {{-1, 10}, -1},  {{nan, 10}, -1},
  };
  for (const Case& c : cases) {
    const SemanticsNode* found = index.nodeAt(c.at);
    EXPECT_EQ(found ? found->id : -1, c.found) << c.at.x << "," << c.at.y;
  }
  EXPECT_EQ(SemanticsIndex().nodeAt({1, 1}), nullptr);
}

TEST(SemanticsIndex, TheFocusIsTheDeepestNodeThatSaysItHasIt) {
  SemanticsTree tree{{node(0, {1, 2}), node(1, {3}), node(2), node(3)}};
  EXPECT_EQ(SemanticsIndex(tree).focused(), nullptr);
  // Positions in the list equal ids here. Node 1 and its child 3 both carry the flag and the
  // deeper one must win. Node 3 also has a second flag, so the focus has to be tested as a bit and
  // not by comparing the whole value.
  tree.nodes[1].states = ui::kSemanticsFocused;
  tree.nodes[3].states = ui::kSemanticsFocused | ui::kSemanticsFocusable;
  EXPECT_EQ(SemanticsIndex(tree).focused()->id, 3);
}

TEST(SemanticsIndex, ChangesAreWhatAReaderMustHearOf) {
  // The edit runs before the index is built, while position and id still agree, so a case can
  // reach node 1 as nodes[1].
  auto tree = [](auto edit) {
    SemanticsTree t{{node(0, {1, 2}), node(1), node(2)}};
    t.nodes[1].name = "Retry";
    t.nodes[2].value = "50%";
    edit(t);
    return SemanticsIndex(t);
  };
  const SemanticsIndex base = tree([](SemanticsTree&) {});
  struct Case {
    const char* why;
    SemanticsIndex before;
    SemanticsIndex after;
    // In order: nodes whose children changed, nodes renamed, nodes with a new value, and the node
    // that took the focus, if it moved. A tree that appears or goes away is reported as a change
    // at the window alone, not name by name.
    SemanticsChanges changes;
  };
  const Case cases[] = {
      {"the same tree", base, base, {}},
      {"the first tree", SemanticsIndex(), base, {{0}, {}, {}, {}}},
      {"a tree no longer", base, SemanticsIndex(), {{0}, {}, {}, {}}},
      {"a child added",
       base,
       tree([](SemanticsTree& t) {
         // Only the parent, 2, is reported; the new node 3 gets no entry of its own.
         t.nodes[2].children = {3};
         t.nodes.push_back(node(3));
       }),
       {{2}, {}, {}, {}}},
      {"children reordered",
       base,
       tree([](SemanticsTree& t) {
         t.nodes[0].children = {2, 1};
       }),
       {{0}, {}, {}, {}}},
      {"renamed and revalued",
       base,
       tree([](SemanticsTree& t) {
         t.nodes[1].name = "Try again";
         t.nodes[2].value = "60%";
       }),
       {{}, {1}, {2}, {}}},
      {"a node gone is no rename",
       base,
       tree([](SemanticsTree& t) {
         // The link and the node both go. Node 1 had a name before and has none to compare with
         // after, so only its parent 0 is reported.
         t.nodes[0].children = {2};
         t.nodes.erase(t.nodes.begin() + 1);
       }),
       {{0}, {}, {}, {}}},
      {"the focus taken",
       base,
       tree([](SemanticsTree& t) { t.nodes[1].states = ui::kSemanticsFocused; }),
       {{}, {}, {}, 1}},
      {"the focus kept",
       tree([](SemanticsTree& t) { t.nodes[1].states = ui::kSemanticsFocused; }),
       tree([](SemanticsTree& t) {
         // The focus is on 1 before and after, so the rename is all there is to report.
         t.nodes[1].states = ui::kSemanticsFocused;
         t.nodes[1].name = "Retry now";
       }),
       {{}, {1}, {}, {}}},
      {"the focus moved",
       tree([](SemanticsTree& t) { t.nodes[1].states = ui::kSemanticsFocused; }),
       tree([](SemanticsTree& t) { t.nodes[2].states = ui::kSemanticsFocused; }),
       {{}, {}, {}, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changesBetween(c.before, c.after), c.changes) << c.why;
  }
}

}  // namespace
}  // namespace qv::desktop
