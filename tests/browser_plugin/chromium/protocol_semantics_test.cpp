// The pages' accessibility trees through host::PageSemantics, against a scripted engine.

#include "protocol_fixture.h"

namespace qv::browser_plugin {
namespace {

using ui::AssistiveClients;
using ui::SemanticsAction;

// Scripts an engine's accessibility tree and page layout and checks the tree the plugin builds
// from them. Nodes and boxes are joined by backend node id, which is the node's own number plus
// 100. While clients listen, an engine event or a report from the page's script leads to a new
// read, the host is told when the tree has changed, and actions go back to the engine as mouse,
// key or focus commands. Reads never overlap: what happens during one leads to a single read after
// it.
json axNode(const std::string& id, const std::string& role, std::vector<std::string> children = {},
            json extra = json::object()) {
  json node = {{"nodeId", id},
               {"role", {{"type", "role"}, {"value", role}}},
               {"childIds", children},
               {"backendDOMNodeId", 100 + std::stoll(id)}};
  // Extra fields are written last, so they can also replace one of the defaults above.
  for (auto& [key, value] : extra.items()) node[key] = value;
  return node;
}

// The layout of the page: each node 100 by 40, one under the other, the document scrolled by 5.
json snapshot() {
  // An entry of nodeIndex is a position in the list of backend ids and shares its own position
  // with a box: the third entry, 2, means node 103 with the box at 10, 65.
  return {{"documents",
           {{{"nodes", {{"backendNodeId", {101, 102, 103, 104}}}},
             {"layout",
              {{"nodeIndex", {0, 1, 2, 3}},
               {"bounds",
                {{0, 0, 640, 480}, {10, 25, 100, 40}, {10, 65, 100, 40}, {10, 105, 100, 40}}}}},
             {"scrollOffsetX", 0},
             {"scrollOffsetY", 5}}}}};
}

// The protocol gives a quad as eight numbers, the corners clockwise from the top left: quad(10,
// 20, 100, 40) is 10, 20, 110, 20, 110, 60, 10, 60.
json quad(double left, double top, double width, double height) {
  return {
      {"quads", {{left, top, left + width, top, left + width, top + height, left, top + height}}}};
}

// A document with a heading, a link and a focusable button.
json pageNodes() {
  // Only the button is marked focusable. The link is not, and the test of refused actions depends
  // on that.
  return {axNode("1", "RootWebArea", {"2", "3", "4"}, {{"name", {{"value", "Page"}}}}),
          axNode("2", "heading", {}, {{"name", {{"value", "Title"}}}}),
          axNode("3", "link", {}, {{"name", {{"value", "next"}}}}),
          axNode("4", "button", {},
                 {{"properties", {{{"name", "focusable"}, {"value", {{"value", true}}}}}}})};
}

// Adds a page with a known tree to the protocol fixture. The replies are in place before a test
// starts the instance, and told_ keeps one entry for each time the host hears of a change.
class SemanticsTest : public ProtocolTest {
 protected:
  SemanticsTest() {
    plugin_->setChangeListener([this](std::int64_t texture) { told_.push_back(texture); });
    engine_.replies["Accessibility.getFullAXTree"] = {{"nodes", pageNodes()}};
    engine_.replies["DOMSnapshot.captureSnapshot"] = snapshot();
    engine_.replies["DOM.getContentQuads"] = quad(10, 20, 100, 40);
  }
  // Counts every tree read since the test began, so the tests compare running totals.
  std::size_t reads() const { return engine_.sent("Accessibility.getFullAXTree").size(); }
  // Null while there is no tree. The tests ask again after each event instead of keeping the
  // pointer, as a read can replace the tree.
  const ui::SemanticsTree* tree() const { return plugin_->pageTree(texture_); }
  // Turns the clients on and lets the loop finish, so that an instance already running has had its
  // first read on return.
  void listen() {
    plugin_->setAssistiveClients(AssistiveClients::listening);
    loop_.runUntilIdle();
  }

  std::vector<std::int64_t> told_;
};

TEST_F(SemanticsTest, PagesAreReadOnlyWhileClientsListen) {
  start();
  page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  // A match at position 0 would mean that the method's name begins with Accessibility.
  for (const auto& s : engine_.log) {
    EXPECT_NE(s.method.rfind("Accessibility.", 0), 0u) << s.method << " with no client";
    EXPECT_NE(s.method, "DOM.getContentQuads");
  }
  EXPECT_EQ(tree(), nullptr);

  listen();
  ASSERT_EQ(engine_.sent("Accessibility.enable").size(), 1u);
  EXPECT_EQ(engine_.sent("Accessibility.enable")[0].sessionId, "S1");
  EXPECT_EQ(reads(), 1u);
  ASSERT_NE(tree(), nullptr);
  EXPECT_EQ(tree()->nodes.size(), 4u);
  EXPECT_EQ(tree()->nodes[0].role, ui::SemanticsRole::document);
  EXPECT_EQ(tree()->find(2)->name, "Title");
  // Boxes are relative to the view: the link lies at 65 in the document, which is scrolled by 5,
  // so it shows at 60. The button's 105 becomes 100 in the same way.
  EXPECT_EQ(tree()->find(3)->rect, (graphics::Rect{10, 60, 100, 40}));
  EXPECT_EQ(tree()->find(4)->rect, (graphics::Rect{10, 100, 100, 40}));
  // The boxes of every node in one snapshot of the layout.
  EXPECT_EQ(engine_.sent("DOMSnapshot.captureSnapshot").size(), 1u);
  EXPECT_TRUE(engine_.sent("DOM.getContentQuads").empty());
  EXPECT_EQ(told_, std::vector<std::int64_t>{texture_});

  // When the clients stop, the engine's accessibility is switched off, the tree is dropped and the
  // host is told a second time.
  plugin_->setAssistiveClients(AssistiveClients::none);
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.sent("Accessibility.disable").size(), 1u);
  EXPECT_EQ(tree(), nullptr);
  EXPECT_EQ(told_, (std::vector<std::int64_t>{texture_, texture_}));
  page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  EXPECT_EQ(reads(), 1u) << "nothing is read once they stopped";
  EXPECT_FALSE(plugin_->performPageAction(texture_, 3, SemanticsAction::press));
}

// The reverse order of the other tests: the clients are there before the instance, so the start
// itself has to enable accessibility and read the page.
TEST_F(SemanticsTest, AnInstanceMadeWhileListeningIsReadOnceItRuns) {
  listen();
  start();
  EXPECT_EQ(engine_.sent("Accessibility.enable").size(), 1u);
  ASSERT_NE(tree(), nullptr);
  // A texture that belongs to no instance has no tree.
  EXPECT_EQ(plugin_->pageTree(texture_ + 1), nullptr);
}

TEST_F(SemanticsTest, ChangesDuringARead_LeadToOneMoreRead) {
  start();
  // A silent command is logged but gets no reply until the test gives one by hand, which keeps the
  // read open.
  engine_.silent.push_back("Accessibility.getFullAXTree");
  listen();
  ASSERT_EQ(reads(), 1u);
  // Five updates and a completed load all fall into the open read. They are remembered together
  // and cost one read afterwards, not six.
  for (int i = 0; i < 5; ++i) page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  page("Accessibility.loadComplete", {{"root", json::object()}});
  EXPECT_EQ(reads(), 1u) << "no read while one is under way";

  engine_.reply(engine_.sent("Accessibility.getFullAXTree")[0], {{"nodes", pageNodes()}});
  loop_.runUntilIdle();
  // The first reply is used although changes have come in since; the second read then brings the
  // tree up to date.
  ASSERT_NE(tree(), nullptr);
  EXPECT_EQ(reads(), 2u) << "exactly one more";

  // Index 1 is the heading, whose node id is 2.
  json changed = pageNodes();
  changed[1]["name"]["value"] = "Changed";
  engine_.reply(engine_.sent("Accessibility.getFullAXTree")[1], {{"nodes", changed}});
  loop_.runUntilIdle();
  EXPECT_EQ(reads(), 2u);
  EXPECT_EQ(tree()->find(2)->name, "Changed");
  // Told once for the first tree and once for the changed name.
  EXPECT_EQ(told_.size(), 2u);

  // A read that gives the same tree tells nobody.
  page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  // The update above began a third read, and its reply equals the tree already held.
  engine_.reply(engine_.sent("Accessibility.getFullAXTree")[2], {{"nodes", changed}});
  loop_.runUntilIdle();
  EXPECT_EQ(told_.size(), 2u);
  // The page's load event reads only a page the engine's accessibility said nothing of.
  page("Page.loadEventFired", {{"timestamp", 1}});
  // Accessibility events have already come for this page, so its load event adds no read.
  EXPECT_EQ(reads(), 3u);
}

// The engine's accessibility tells of neither a scroll nor always of a focus change; the
// plugin's script in the page does.
TEST_F(SemanticsTest, AScrollReadsTheBoxesAgainAndAFocusChangeTheTree) {
  start();
  // Stands for the plugin's script in the page, which reports a scroll through the binding.
  const auto scrolled = [&] {
    page("Runtime.bindingCalled",
         {{"name", kReportBinding}, {"payload", R"({"kind":"scrolled","value":true})"}});
  };
  scrolled();
  EXPECT_TRUE(engine_.sent("DOMSnapshot.captureSnapshot").empty()) << "no client";
  listen();
  json moved = snapshot();
  // The link lies at 65 in the document, so a scroll of 65 puts it at 0 in the view.
  moved["documents"][0]["scrollOffsetY"] = 65;
  // With index 3 gone, no entry points to node 104, so the button stays in the tree but gets an
  // empty box.
  moved["documents"][0]["layout"]["nodeIndex"] = {0, 1, 2};  // the button is no longer laid out
  engine_.replies["DOMSnapshot.captureSnapshot"] = moved;
  told_.clear();
  scrolled();
  // A scroll moves boxes without changing nodes, so only the layout is fetched again.
  EXPECT_EQ(reads(), 1u);
  EXPECT_EQ(engine_.sent("DOMSnapshot.captureSnapshot").size(), 2u);
  EXPECT_EQ(tree()->find(3)->rect, (graphics::Rect{10, 0, 100, 40}));
  EXPECT_EQ(tree()->find(4)->rect, graphics::Rect{});
  EXPECT_EQ(told_, std::vector<std::int64_t>{texture_});

  // A focus change in the page reads the tree again: its focused state follows.
  page("Runtime.bindingCalled",
       {{"name", kReportBinding}, {"payload", R"({"kind":"focusmoved","value":true})"}});
  EXPECT_EQ(reads(), 2u);

  // During a read, one more read covers it.
  engine_.silent.push_back("Accessibility.getFullAXTree");
  // This opens the third read, which stays without a reply while the page scrolls twice.
  page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  const auto snapshots = engine_.sent("DOMSnapshot.captureSnapshot").size();
  scrolled();
  scrolled();
  // No layout is fetched for these scrolls, since the read that follows brings new boxes anyway.
  EXPECT_EQ(engine_.sent("DOMSnapshot.captureSnapshot").size(), snapshots);
  engine_.reply(engine_.sent("Accessibility.getFullAXTree").back(), {{"nodes", pageNodes()}});
  loop_.runUntilIdle();
  // The third read, and one more for both scrolls together.
  EXPECT_EQ(reads(), 4u);
}

TEST_F(SemanticsTest, BadRepliesKeepNoTreeAndNeverStopLaterReads) {
  start();
  // In turn: no nodes at all, nodes that are not a list, an empty list, and a node whose id is a
  // number and not a string.
  const json bad[] = {
      json::object(), {{"nodes", "x"}}, {{"nodes", json::array()}}, {{"nodes", {{{"nodeId", 1}}}}}};
  engine_.replies["Accessibility.getFullAXTree"] = bad[0];
  listen();
  for (const json& reply : bad) {
    engine_.replies["Accessibility.getFullAXTree"] = reply;
    page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  }
  // One read when the clients began to listen and one for each of the four replies, five in all: a
  // bad reply does not leave the plugin waiting.
  EXPECT_EQ(reads(), std::size(bad) + 1);
  EXPECT_EQ(tree(), nullptr);
  engine_.replies["Accessibility.getFullAXTree"] = {{"nodes", pageNodes()}};
  // The tree is good and only the layout is unusable, so the nodes are kept and their boxes are
  // empty.
  engine_.replies["DOMSnapshot.captureSnapshot"] = {{"documents", "nonsense"}};
  page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  ASSERT_NE(tree(), nullptr);
  EXPECT_EQ(tree()->find(3)->rect, graphics::Rect{}) << "no box";
  // A layout the engine refuses leaves the tree without boxes, but there.
  engine_.silent.push_back("DOMSnapshot.captureSnapshot");
  // A tree of the document node alone differs from the four nodes held, which shows that the new
  // tree was taken although its layout was refused.
  engine_.replies["Accessibility.getFullAXTree"] = {{"nodes", json::array({pageNodes()[0]})}};
  page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  engine_.refuse(engine_.sent("DOMSnapshot.captureSnapshot").back(), "no layout");
  loop_.runUntilIdle();
  ASSERT_NE(tree(), nullptr);
  EXPECT_EQ(tree()->nodes.size(), 1u);
}

// The tree and the layout in replies over the pipe's limit: pageNodes and snapshot, each with
// a name or a box past it.
json tooLargeTree() {
  // The heading's name alone has 4096 characters, twice the limit of 2048 bytes that the tests
  // set.
  json nodes = pageNodes();
  nodes[1]["name"]["value"] = std::string(4096, 'x');
  return {{"nodes", nodes}};
}
// Adds 400 boxes of about 10 bytes each, some 4000 bytes in all, which is over the limit of 2048.
// No index points to them, so size is the only thing that changes.
json tooLargeSnapshot() {
  json reply = snapshot();
  for (int i = 0; i < 400; ++i) reply["documents"][0]["layout"]["bounds"].push_back({0, 0, 1, 1});
  return reply;
}

// Why the engine's tree cannot be had: its reply is over the pipe's limit (dropped, and the
// read fails at once), or the engine cannot make it within a command's time limit.
enum class TooLarge { inSize, inTime };

// Runs the same test for both causes, as the plugin must behave alike after either of them.
class TreeTooLargeTest : public SemanticsTest, public ::testing::WithParamInterface<TooLarge> {};

TEST_P(TreeTooLargeTest, IsAskedAgainOnlyForAnotherDocument) {
  // The limit leaves room for the ordinary replies, since the first read below has to succeed.
  engine_.messageLimit = 2048;
  start();
  listen();
  ASSERT_NE(tree(), nullptr);
  told_.clear();

  // In the first case the reply is sent but dropped for its size; in the second no reply ever
  // comes, and the command runs into its time limit.
  if (GetParam() == TooLarge::inSize) {
    engine_.replies["Accessibility.getFullAXTree"] = tooLargeTree();
  } else {
    engine_.silent.push_back("Accessibility.getFullAXTree");
  }
  ::testing::internal::CaptureStderr();
  page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  if (GetParam() == TooLarge::inTime) {
    EXPECT_NE(tree(), nullptr) << "the tree stays while the read may still come";
    // One second past the default limit on the loop's own clock, so the test does not really wait.
    loop_.advance(PluginOptions{}.timeout + std::chrono::seconds(1));
    loop_.runUntilIdle();
  }
  // A too large reply fails the read at once, not at the command's time limit.
  EXPECT_EQ(tree(), nullptr) << "no tree rather than one that is no longer the page's";
  EXPECT_EQ(told_, std::vector<std::int64_t>{texture_});
  // The first read that succeeded and the second that failed.
  EXPECT_EQ(reads(), 2u);
  const auto snapshots = engine_.sent("DOMSnapshot.captureSnapshot").size();

  // Nothing of this document is asked again, whatever it tells.
  page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  // A new fragment changes the address but not the document, so it does not lift the block.
  page("Page.navigatedWithinDocument", {{"frameId", "T1"}, {"url", "https://a.test/#b"}});
  page("Accessibility.loadComplete", {{"root", json::object()}});
  page("Page.loadEventFired", {{"timestamp", 2}});
  page("Runtime.bindingCalled",
       {{"name", kReportBinding}, {"payload", R"({"kind":"focusmoved","value":true})"}});
  page("Runtime.bindingCalled",
       {{"name", kReportBinding}, {"payload", R"({"kind":"scrolled","value":true})"}});
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(reads(), 2u);
  EXPECT_EQ(engine_.sent("DOMSnapshot.captureSnapshot").size(), snapshots);
  EXPECT_EQ(tree(), nullptr);
  const std::string why = "the page's accessibility tree is too large to read";
  // The reason must be in the log, and the second search starts just after it to make sure that
  // six further events did not repeat it.
  const auto at = logged.find(why);
  EXPECT_NE(at, std::string::npos) << logged;
  EXPECT_EQ(logged.find(why, at + 1), std::string::npos) << "said once: " << logged;

  // Another document is read, and its tree is there.
  engine_.silent.clear();
  // With the silence lifted above and the small tree back, both causes continue in the same way.
  engine_.replies["Accessibility.getFullAXTree"] = {{"nodes", pageNodes()}};
  // The main frame's navigation lifts the block, and the completed load then sets off the third
  // read.
  page("Page.frameNavigated", {{"frame", {{"id", "T1"}, {"url", "https://a.test/2"}}}});
  page("Accessibility.loadComplete", {{"root", json::object()}});
  EXPECT_EQ(reads(), 3u);
  ASSERT_NE(tree(), nullptr);
  EXPECT_EQ(tree()->find(2)->name, "Title");
}

INSTANTIATE_TEST_SUITE_P(Causes, TreeTooLargeTest,
                         ::testing::Values(TooLarge::inSize, TooLarge::inTime),
                         [](const ::testing::TestParamInfo<TooLarge>& info) {
                           // Gives each run a readable suffix in the test's name.
                           return info.param == TooLarge::inSize ? "InSize" : "InTime";
                         });

TEST_F(SemanticsTest, ALayoutTooLargeToTakeLeavesTheTreeWithoutBoxesUntilAnotherDocument) {
  engine_.messageLimit = 2048;
  // Only the layout is over the limit here; the tree itself fits.
  engine_.replies["DOMSnapshot.captureSnapshot"] = tooLargeSnapshot();
  start();
  listen();
  ASSERT_NE(tree(), nullptr);
  EXPECT_EQ(tree()->find(3)->rect, graphics::Rect{});
  ASSERT_EQ(engine_.sent("DOMSnapshot.captureSnapshot").size(), 1u);

  // The tree follows the page; its layout is not asked for again.
  json changed = pageNodes();
  changed[1]["name"]["value"] = "Changed";
  engine_.replies["Accessibility.getFullAXTree"] = {{"nodes", changed}};
  // Neither a new read of the tree nor a scroll asks for the layout again, so the count below
  // stays at one.
  page("Accessibility.nodesUpdated", {{"nodes", json::array()}});
  page("Runtime.bindingCalled",
       {{"name", kReportBinding}, {"payload", R"({"kind":"scrolled","value":true})"}});
  EXPECT_EQ(reads(), 2u);
  EXPECT_EQ(tree()->find(2)->name, "Changed");
  EXPECT_EQ(engine_.sent("DOMSnapshot.captureSnapshot").size(), 1u);

  // The layout would fit from here on, but it takes another document for the plugin to ask for it.
  engine_.replies["DOMSnapshot.captureSnapshot"] = snapshot();
  page("Page.frameNavigated", {{"frame", {{"id", "T1"}, {"url", "https://a.test/2"}}}});
  page("Accessibility.loadComplete", {{"root", json::object()}});
  EXPECT_EQ(engine_.sent("DOMSnapshot.captureSnapshot").size(), 2u);
  EXPECT_EQ(tree()->find(3)->rect, (graphics::Rect{10, 60, 100, 40}));
}

TEST_F(SemanticsTest, ActionsActAsTheUserWould) {
  start();
  // Sets a view of 640 by 480, against which a box counts as in view or not.
  command("setSize", Value::list({640.0, 480.0, 1.0}));
  listen();
  // Copies the commands sent from a given position in the log, so that a test sees only what its
  // own action caused.
  const auto sentSince = [&](std::size_t from) {
    std::vector<FakeEngine::Sent> out(engine_.log.begin() + static_cast<long>(from),
                                      engine_.log.end());
    return out;
  };

  // A press on a node with a box in view: a click at its middle, on the mouse's path.
  std::size_t from = engine_.log.size();
  ASSERT_TRUE(plugin_->performPageAction(texture_, 3, SemanticsAction::press));
  loop_.runUntilIdle();
  auto sent = sentSince(from);
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent[0].method, "DOM.getContentQuads");
  // The place is asked for anew and not taken from the tree. The tree has the link at 60, the quad
  // says 20, and the click follows the quad.
  EXPECT_EQ(sent[0].params, json({{"backendNodeId", 103}}));
  std::vector<std::string> mouse;
  for (const auto& s : sent) {
    if (s.method != "Input.dispatchMouseEvent") continue;
    mouse.push_back(s.params["type"].get<std::string>());
    // The middle of the quad at 10, 20 with 100 by 40: 10 + 50 is 60, and 20 + 20 is 40.
    EXPECT_EQ(s.params["x"], 60);
    EXPECT_EQ(s.params["y"], 40);
  }
  EXPECT_EQ(mouse, (std::vector<std::string>{"mouseMoved", "mousePressed", "mouseReleased"}));
  EXPECT_EQ(route_.log.back(), "claim") << "a press takes the keyboard, as the mouse's does";

  // Out of view: scrolled in, then clicked where it then is.
  engine_.replies["DOM.getContentQuads"] = quad(10, 2000, 100, 40);
  // Held back so that the two questions get different replies: at 2000, far below the view's 480,
  // and at 300 after the scroll.
  engine_.silent.push_back("DOM.getContentQuads");
  from = engine_.log.size();
  ASSERT_TRUE(plugin_->performPageAction(texture_, 3, SemanticsAction::press));
  loop_.runUntilIdle();
  engine_.reply(engine_.sent("DOM.getContentQuads").back(), quad(10, 2000, 100, 40));
  loop_.runUntilIdle();
  ASSERT_GE(engine_.log.size(), 2u);
  // The last two commands are the scroll and the repeated question; the old place is of no use
  // once the page has moved.
  EXPECT_EQ(engine_.log[engine_.log.size() - 2].method, "DOM.scrollIntoViewIfNeeded");
  EXPECT_EQ(engine_.log[engine_.log.size() - 2].params, json({{"backendNodeId", 103}}));
  EXPECT_EQ(engine_.log.back().method, "DOM.getContentQuads");
  engine_.reply(engine_.sent("DOM.getContentQuads").back(), quad(10, 300, 100, 40));
  loop_.runUntilIdle();
  sent = sentSince(from);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().method, "Input.dispatchMouseEvent");
  // The second reply counts: 300 plus half of 40.
  EXPECT_EQ(sent.back().params["y"], 320);
  engine_.silent.clear();

  // No box at all: focused, then Enter.
  engine_.replies["DOM.getContentQuads"] = {{"quads", json::array()}};
  from = engine_.log.size();
  ASSERT_TRUE(plugin_->performPageAction(texture_, 4, SemanticsAction::press));
  loop_.runUntilIdle();
  std::vector<std::string> steps;
  for (const auto& s : sentSince(from)) {
    // The event's type is added where there is one, so that key down and key up can be told apart.
    steps.push_back(s.method +
                    (s.params.contains("type") ? " " + s.params["type"].get<std::string>() : ""));
  }
  // The focus has to come before the keys, because Enter goes to whatever has the focus.
  EXPECT_EQ(steps, (std::vector<std::string>{"DOM.getContentQuads", "DOM.focus",
                                             "Input.dispatchKeyEvent keyDown",
                                             "Input.dispatchKeyEvent keyUp"}));
  EXPECT_EQ(engine_.sent("DOM.focus").back().params, json({{"backendNodeId", 104}}));
  EXPECT_EQ(engine_.sent("Input.dispatchKeyEvent").back().params["key"], "Enter");

  // Focus.
  from = engine_.log.size();
  ASSERT_TRUE(plugin_->performPageAction(texture_, 4, SemanticsAction::focus));
  loop_.runUntilIdle();
  sent = sentSince(from);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "DOM.focus");
  EXPECT_EQ(sent[0].params, json({{"backendNodeId", 104}}));

  // What the tree does not have, or the node cannot do, is refused and sends nothing.
  from = engine_.log.size();
  // The refusals are, in order: an unknown node, a node that cannot be pressed, one that cannot be
  // focused, and a texture without an instance.
  EXPECT_FALSE(plugin_->performPageAction(texture_, 99, SemanticsAction::press));
  EXPECT_FALSE(plugin_->performPageAction(texture_, 2, SemanticsAction::press)) << "a heading";
  EXPECT_FALSE(plugin_->performPageAction(texture_, 3, SemanticsAction::focus)) << "not focusable";
  EXPECT_FALSE(plugin_->performPageAction(texture_ + 7, 3, SemanticsAction::press));
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.log.size(), from);
}

// One way in which a page's tree can go. The function takes the base fixture because the
// parameterized one is declared only after this type.
struct Going {
  const char* why;
  std::function<void(SemanticsTest&)> go;
  // Whether the page's next document is read: the instance and its page are still there.
  bool readsTheNext;
};

// The fixture's members are made public here, because the parameters' functions stand outside the
// class and could not reach them otherwise.
class PageGoingTest : public SemanticsTest, public ::testing::WithParamInterface<Going> {
 public:
  void go() { GetParam().go(*this); }
  using SemanticsTest::engine_;
  using SemanticsTest::global;
  using SemanticsTest::page;
  using SemanticsTest::texture_;
};

TEST_P(PageGoingTest, TheTreeGoesAndTheHostIsTold) {
  start();
  listen();
  ASSERT_NE(tree(), nullptr);
  // Forgets the notice of the first tree, so the one expected below can only come from the page's
  // going.
  told_.clear();
  go();
  loop_.runUntilIdle();
  EXPECT_EQ(tree(), nullptr);
  // Told exactly once, even where two engine events make up the change.
  EXPECT_EQ(told_, std::vector<std::int64_t>{texture_});
  const auto before = reads();
  page("Accessibility.loadComplete", {{"root", json::object()}});
  // The same event is sent in every case, but it leads to a read only where the instance and its
  // page remain.
  EXPECT_EQ(reads() > before, GetParam().readsTheNext);
  EXPECT_EQ(tree() != nullptr, GetParam().readsTheNext);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PageGoingTest,
    ::testing::Values(
        Going{"another document",
              [](SemanticsTest& t) {
                // The cast holds because go() passes the running test itself, which is a
                // PageGoingTest.
                auto& self = static_cast<PageGoingTest&>(t);
                self.page("Page.frameStartedLoading", {{"frameId", "T1"}});
                self.page("Page.frameNavigated",
                          {{"frame", {{"id", "T1"}, {"url", "https://a.test/2"}}}});
              },
              true},
        Going{"the renderer crashed",
              [](SemanticsTest& t) {
                // A crash takes the tree but not the instance, so a page that loads afterwards is
                // read again.
                static_cast<PageGoingTest&>(t).page("Inspector.targetCrashed", json::object());
              },
              true},
        Going{"the engine went",
              [](SemanticsTest& t) { static_cast<PageGoingTest&>(t).engine_.close(); }, false},
        Going{"the instance was disposed",
              [](SemanticsTest& t) {
                auto& self = static_cast<PageGoingTest&>(t);
                self.global("dispose", Value(self.texture_));
              },
              false}),
    [](const ::testing::TestParamInfo<Going>& info) { return std::to_string(info.index); });

TEST_F(SemanticsTest, AFrameNavigatingKeepsThePageTree) {
  start();
  listen();
  told_.clear();
  // The parentId marks C1 as a frame inside the page, so the document the tree was read from is
  // still there.
  page("Page.frameNavigated",
       {{"frame", {{"id", "C1"}, {"parentId", "T1"}, {"url", "https://a.test/f"}}}});
  EXPECT_NE(tree(), nullptr);
  EXPECT_TRUE(told_.empty());
}

}  // namespace
}  // namespace qv::browser_plugin
