/*
 * Checks how trees of semantics nodes are turned into what Qt's accessibility gives a screen
 * reader. The plain functions for roles, states, actions and notices are tested on their own
 * first. WindowAccessibility then runs a whole window host between a fake toolkit and fake pages
 * and looks at it through Qt's interfaces, as a reader would, while AccessibilityEvents records
 * the events sent after each new tree. Trees take effect at once, but actions and the release of
 * old interfaces wait for a later turn of the loop, so those tests run the loop before they look.
 */
#include "desktop/qt/semantics_accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop/common/reader_text.h"
#include "desktop/qt/accessible_semantics.h"
#include "desktop/qt/qt_event_loop.h"
#include "desktop/qt/window_host.h"
#include "qt_app.h"

namespace qv::desktop {
namespace {

using ui::SemanticsAction;
using ui::SemanticsNode;
using ui::SemanticsRole;

// Turns Qt's loop until done() holds or the limit passes. It asks done() once more at the end, so
// a condition met in the last turn still counts.
template <typename Done>
bool spinUntil(Done done, int limitMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return done();
}

// Makes a node with the fields that most trees here need. States, value, actions, live region and
// texture id keep their defaults, and tests set them afterwards by position in the tree's list,
// which is not always the node's id.
SemanticsNode node(std::int64_t id, SemanticsRole role, std::string name, graphics::Rect rect,
                   std::vector<std::int64_t> children = {}) {
  SemanticsNode n;
  n.id = id;
  n.role = role;
  n.name = std::move(name);
  n.rect = rect;
  n.children = std::move(children);
  return n;
}

TEST(AccessibleRoles, EachRoleHasItsQtRole) {
  const std::pair<SemanticsRole, QAccessible::Role> table[] = {
      {SemanticsRole::window, QAccessible::Window},
      {SemanticsRole::group, QAccessible::Grouping},
      {SemanticsRole::text, QAccessible::StaticText},
      {SemanticsRole::button, QAccessible::PushButton},
      {SemanticsRole::heading, QAccessible::Heading},
      {SemanticsRole::progressIndicator, QAccessible::ProgressBar},
      {SemanticsRole::dialog, QAccessible::Dialog},
      {SemanticsRole::alert, QAccessible::AlertMessage},
      {SemanticsRole::webView, QAccessible::Pane},
      {SemanticsRole::document, QAccessible::Document},
      {SemanticsRole::link, QAccessible::Link},
      {SemanticsRole::textField, QAccessible::EditableText},
      {SemanticsRole::checkBox, QAccessible::CheckBox},
      {SemanticsRole::radioButton, QAccessible::RadioButton},
      {SemanticsRole::comboBox, QAccessible::ComboBox},
      {SemanticsRole::list, QAccessible::List},
      {SemanticsRole::listItem, QAccessible::ListItem},
      {SemanticsRole::image, QAccessible::Graphic},
      {SemanticsRole::other, QAccessible::Client},
  };
  // The role's number is printed on failure, since the loop gives no other hint of the row.
  for (const auto& [role, expected] : table) {
    EXPECT_EQ(accessibleRole(role), expected) << static_cast<int>(role);
  }
}

TEST(AccessibleRoles, StatesFollowTheNodesBits) {
  // What accessibleState should answer for a role and a set of state bits.
  struct Row {
    SemanticsRole role;
    int states;
    bool focusable, focused, busy, checked, disabled, editable;
  };
  // The bits map one to one, but editable has none: it comes from the text field role alone. Every
  // row also expects readOnly to be the opposite of editable, so a button or a link counts as
  // read-only.
  const Row table[] = {
      {SemanticsRole::button, 0, false, false, false, false, false, false},
      {SemanticsRole::button, ui::kSemanticsFocusable | ui::kSemanticsFocused, true, true, false,
       false, false, false},
      {SemanticsRole::progressIndicator, ui::kSemanticsBusy, false, false, true, false, false,
       false},
      {SemanticsRole::checkBox, ui::kSemanticsChecked, false, false, false, true, false, false},
      {SemanticsRole::link, ui::kSemanticsDisabled, false, false, false, false, true, false},
      {SemanticsRole::textField, ui::kSemanticsFocusable, true, false, false, false, false, true},
  };
  for (const Row& row : table) {
    SemanticsNode n = node(1, row.role, "", {});
    n.states = row.states;
    const QAccessible::State s = accessibleState(n);
    // Joins role and bits into one number to tell the rows apart, as two of them share the button
    // role.
    SCOPED_TRACE(static_cast<int>(row.role) * 100 + row.states);
    EXPECT_EQ(bool(s.focusable), row.focusable);
    EXPECT_EQ(bool(s.focused), row.focused);
    EXPECT_EQ(bool(s.busy), row.busy);
    EXPECT_EQ(bool(s.checked), row.checked);
    EXPECT_EQ(bool(s.disabled), row.disabled);
    EXPECT_EQ(bool(s.editable), row.editable);
    EXPECT_EQ(bool(s.readOnly), !row.editable);
  }
}

TEST(AccessibleRoles, ActionsAreQtsPressAndSetFocusAndOnlyTheNodesOwn) {
  SemanticsNode n = node(1, SemanticsRole::button, "Retry", {});
  n.actions = {SemanticsAction::press};
  EXPECT_EQ(accessibleActions(n), QStringList{QAccessibleActionInterface::pressAction()});
  EXPECT_EQ(semanticsActionNamed(n, QAccessibleActionInterface::pressAction()),
            SemanticsAction::press);
  // Qt knows this action's name, but the node does not offer it, so the answer is the same as for
  // a made-up name.
  EXPECT_EQ(semanticsActionNamed(n, QAccessibleActionInterface::setFocusAction()), std::nullopt);
  EXPECT_EQ(semanticsActionNamed(n, "Explode"), std::nullopt);
  n.actions = {SemanticsAction::focus, SemanticsAction::press};
  EXPECT_EQ(accessibleActions(n), (QStringList{QAccessibleActionInterface::setFocusAction(),
                                               QAccessibleActionInterface::pressAction()}));
  EXPECT_EQ(semanticsActionNamed(n, QAccessibleActionInterface::setFocusAction()),
            SemanticsAction::focus);
}

TEST(AccessibleNotices, ANewTreeTellsChildrenNamesValuesFocusAndLiveNodesThatAppear) {
  // Between the two trees the window gains two children, node 1 gets a new name and node 2 a
  // value, and the new node 4 has the focus. Ids equal positions here, so nodes[3] is node 3.
  ui::SemanticsTree before{{node(0, SemanticsRole::window, "", {0, 0, 100, 100}, {1, 2}),
                            node(1, SemanticsRole::text, "Loading", {}),
                            node(2, SemanticsRole::progressIndicator, "", {})}};
  ui::SemanticsTree after{{node(0, SemanticsRole::window, "", {0, 0, 100, 100}, {1, 2, 3, 4}),
                           node(1, SemanticsRole::text, "Failed", {}),
                           node(2, SemanticsRole::progressIndicator, "", {}),
                           node(3, SemanticsRole::alert, "Offline", {}),
                           node(4, SemanticsRole::button, "Retry", {})}};
  after.nodes[2].value = "50%";
  after.nodes[3].live = ui::LiveRegion::assertive;
  after.nodes[4].states = ui::kSemanticsFocused;
  const SemanticsIndex was(before), is(after);
  // The button is no live node, and node 9 is in no tree: neither is announced.
  const auto notices = noticesFor(changesBetween(was, is), {3, 4, 9}, is);
  // The order is part of the result: first the changed structure, then names and values, then the
  // focus, and last the live nodes to be read out. A new value is told as a changed description,
  // because the description carries the value too. Node 2 itself gets no other notice.
  const std::vector<AccessibleNotice> expected = {{QAccessible::ObjectReorder, 0},
                                                  {QAccessible::NameChanged, 1},
                                                  {QAccessible::DescriptionChanged, 2},
                                                  {QAccessible::Focus, 4},
                                                  {QAccessible::ObjectShow, 3}};
  EXPECT_EQ(notices, expected);
}

// Stands in for the toolkit: records what the host tells it.
class FakeClient : public ui::WindowClient {
 public:
  void drawFrame() override {}
  void setWindowMetrics(graphics::Size, double, graphics::Insets) override {}
  void dispatchPointer(const ui::PointerEvent&) override {}
  bool dispatchKey(const ui::KeyEvent&) override { return false; }
  void requestBack() override {}
  void setAssistiveClients(ui::AssistiveClients c) override { clients.push_back(c); }
  // Records the request and always reports success; tests look at the list to see what arrived and
  // when.
  bool performSemanticsAction(std::int64_t id, SemanticsAction action) override {
    performed.emplace_back(id, action);
    return true;
  }
  std::vector<ui::AssistiveClients> clients;
  std::vector<std::pair<std::int64_t, SemanticsAction>> performed;
};

// Stands in for the web pages. Tests change a tree in the map and then call the listener by hand,
// as a page that has changed would.
class FakePages : public host::PageSemantics {
 public:
  void setAssistiveClients(ui::AssistiveClients c) override { clients.push_back(c); }
  // Points into the map, so a test that assigns a new tree under the same id changes what the
  // pointer shows without any sign to its holder. That is why the listener has to be called as
  // well.
  const ui::SemanticsTree* pageTree(std::int64_t textureId) const override {
    const auto found = trees.find(textureId);
    return found == trees.end() ? nullptr : &found->second;
  }
  bool performPageAction(std::int64_t textureId, std::int64_t nodeId,
                         SemanticsAction action) override {
    performed.emplace_back(textureId, nodeId, action);
    return true;
  }
  // Kept in a public field so that tests can call it, and can see that it is empty once the host
  // has let go.
  void setChangeListener(std::function<void(std::int64_t)> l) override { listener = std::move(l); }

  std::map<std::int64_t, ui::SemanticsTree> trees;
  std::vector<ui::AssistiveClients> clients;
  std::vector<std::tuple<std::int64_t, std::int64_t, SemanticsAction>> performed;
  std::function<void(std::int64_t)> listener;
};

// A real window host on Qt's loop, with a reader already active when each test starts.
class WindowAccessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qtApp();
    loop_ = std::make_unique<QtEventLoop>();
    host_ = std::make_unique<QtWindowHost>(*loop_);
    // The client is set before accessibility is switched on, so that it hears of the reader
    // starting; the first test counts on that one call.
    host_->setClient(client_);
    host_->window().setGeometry(100, 50, 640, 480);
    // Acts as a screen reader being started.
    QAccessible::setActive(true);
  }
  void TearDown() override {
    // Switched off while the host still lives, and for the next test, since this setting belongs
    // to the whole process.
    QAccessible::setActive(false);
    // Members are destroyed in reverse order, so without this the host would outlive client_ and
    // pages_, to which it has pointers.
    host_.reset();
  }

  // The second, empty list holds the ids of live nodes to announce; these tests look at the tree
  // and not at the announcements.
  void show(const ui::SemanticsTree& tree) { host_->updateSemantics({tree, {}}); }
  QAccessibleInterface* windowInterface() {
    return QAccessible::queryAccessibleInterface(&host_->window());
  }
  QPoint global(int x, int y) { return host_->window().mapToGlobal(QPoint(x, y)); }
  // Runs the loop until a task posted after everything so far has run.
  void settle() {
    // One marker task is enough because the loop runs posted tasks in order: once it has run,
    // whatever was posted before it has run too.
    bool ran = false;
    loop_->post([&] { ran = true; });
    ASSERT_TRUE(spinUntil([&] { return ran; }));
  }

  // The error screen: an alert with its message and a Retry button.
  static ui::SemanticsTree errorScreen() {
    ui::SemanticsTree tree{
        {node(0, SemanticsRole::window, "", {0, 0, 640, 480}, {1}),
         node(1, SemanticsRole::alert, "Failed to load", {0, 0, 640, 480}, {2, 3}),
         node(2, SemanticsRole::text, "Failed to load", {20, 100, 600, 30}),
         node(3, SemanticsRole::button, "Retry", {270, 200, 100, 40})}};
    // Ids equal positions in this tree, so tests may write tree.nodes[3] for the Retry button,
    // node 3.
    tree.nodes[1].live = ui::LiveRegion::assertive;
    tree.nodes[3].actions = {SemanticsAction::press};
    tree.nodes[3].states = ui::kSemanticsFocusable;
    return tree;
  }

  // Declared before the host, which holds a reference to it, and so destroyed after it.
  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<QtWindowHost> host_;
  FakeClient client_;
  FakePages pages_;
};

TEST_F(WindowAccessibility, ReadersStartingAndStoppingSwitchTheToolkitAndThePagesListening) {
  using ui::AssistiveClients;
  EXPECT_EQ(client_.clients, std::vector{AssistiveClients::listening});
  host_->setPageSemantics(&pages_);
  // A page source set while a reader is already active is told so at once and does not wait for
  // the next change.
  EXPECT_EQ(pages_.clients, std::vector{AssistiveClients::listening});
  ASSERT_TRUE(pages_.listener) << "the host listens to the pages' changes";

  show(errorScreen());
  ASSERT_EQ(windowInterface()->childCount(), 1);
  // Acts as the reader being closed. Both sides are told to stop, and the tree shown so far is
  // dropped.
  QAccessible::setActive(false);
  EXPECT_EQ(client_.clients, (std::vector{AssistiveClients::listening, AssistiveClients::none}));
  EXPECT_EQ(pages_.clients, (std::vector{AssistiveClients::listening, AssistiveClients::none}));
  EXPECT_EQ(windowInterface()->childCount(), 0) << "no reader, no tree";
  // The toolkit may still send a tree it had begun before it was told to stop.
  show(errorScreen());
  EXPECT_EQ(windowInterface()->childCount(), 0) << "a late tree is not kept";

  // Taking the source away must also clear the listener, or the old pages could go on calling a
  // host that has dropped them.
  host_->setPageSemantics(nullptr);
  EXPECT_FALSE(pages_.listener) << "a page source replaced is no longer listened to";
}

TEST_F(WindowAccessibility, TheWindowLeadsThroughItsNodesAndBack) {
  show(errorScreen());
  QAccessibleInterface* window = windowInterface();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->object(), &host_->window());
  QAccessibleInterface* application = window->parent();
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(application->role(), QAccessible::Application);
  // The link has to hold in both directions: the window names the application as its parent, and
  // the application must list the window among its children.
  EXPECT_GE(application->indexOfChild(window), 0) << "readers come down from the application";
  // Node 0 is the window's own interface and not a child of it, so the one child is node 1, the
  // alert.
  ASSERT_EQ(window->childCount(), 1);
  QAccessibleInterface* alert = window->child(0);
  EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
  EXPECT_EQ(alert->text(QAccessible::Name), "Failed to load");
  EXPECT_EQ(alert->parent(), window);
  EXPECT_EQ(window->indexOfChild(alert), 0);
  ASSERT_EQ(alert->childCount(), 2);
  QAccessibleInterface* retry = alert->child(1);
  EXPECT_EQ(retry->role(), QAccessible::PushButton);
  EXPECT_EQ(retry->text(QAccessible::Name), "Retry");
  EXPECT_TRUE(retry->state().focusable);
  EXPECT_EQ(retry->parent(), alert);
  EXPECT_EQ(alert->indexOfChild(retry), 1);
  // The window is the alert's parent and not a child, which is answered with -1.
  EXPECT_EQ(alert->indexOfChild(window), -1);
  // The children are 0 and 1, so 2 is just past the end; like -1 it gives null and no failure.
  EXPECT_EQ(alert->child(2), nullptr);
  EXPECT_EQ(alert->child(-1), nullptr);
  // Asking again must give the same pointer, as Qt and the reader tell nodes apart by their
  // interface.
  EXPECT_EQ(window->child(0), alert) << "one interface per node";

  // Reached through Qt by its id, as AT-SPI does.
  EXPECT_EQ(QAccessible::accessibleInterface(QAccessible::uniqueId(retry)), retry);
}

TEST_F(WindowAccessibility, ATextOfMegabytesReachesTheReaderCutAtAWholeCharacter) {
  // A page's prompt may put anything in its field; the window answers each ask with a copy.
  ui::SemanticsTree tree = errorScreen();
  // The emoji is four bytes in UTF-8 but two units in Qt's UTF-16. After limit - 1 letters its
  // first unit would just fit and its second would not, so a cut at the limit would leave half a
  // character.
  tree.nodes[2].name =
      std::string(kLongestReaderText - 1, 'x') + "\xf0\x9f\x98\x80" + std::string(1 << 20, 'y');
  // Plain letters take one unit each, so this value is cut at exactly the limit.
  tree.nodes[3].value = std::string(1 << 20, 'v');
  show(tree);
  QAccessibleInterface* alert = windowInterface()->child(0);
  ASSERT_NE(alert, nullptr);
  const QString name = alert->child(0)->text(QAccessible::Name);
  EXPECT_EQ(name, QString(kLongestReaderText - 1, 'x')) << "the pair that crosses is left out";
  EXPECT_EQ(alert->child(1)->text(QAccessible::Value).size(),
            static_cast<qsizetype>(kLongestReaderText));
  // The value is given as the description as well, and the cut applies to both.
  EXPECT_EQ(alert->child(1)->text(QAccessible::Description),
            alert->child(1)->text(QAccessible::Value));
}

TEST_F(WindowAccessibility, BoxesAreOnTheScreenAndPointsFindTheNodeUnderThem) {
  ui::SemanticsTree tree = errorScreen();
  // Only x is not a number, yet the whole box must come out empty, because such a number has no
  // defined conversion to a whole pixel.
  tree.nodes[2].rect = {std::numeric_limits<double>::quiet_NaN(), 0, 10, 10};
  show(tree);
  QAccessibleInterface* window = windowInterface();
  EXPECT_EQ(window->rect(), QRect(global(0, 0), QSize(640, 480)));
  QAccessibleInterface* alert = window->child(0);
  QAccessibleInterface* retry = alert->child(1);
  // Nodes have boxes relative to the window while readers ask in screen coordinates, so the corner
  // is moved by the window's place and the size stays.
  EXPECT_EQ(retry->rect(), QRect(global(270, 200), QSize(100, 40)));
  EXPECT_EQ(alert->child(0)->rect(), QRect()) << "a box that is not a number";

  // Inside the button, which spans 270 to 370 across and 200 to 240 down.
  const QPoint onRetry = global(300, 220);
  // childAt goes down one level only: the window answers with the alert, the alert with the
  // button, and the button, having no children, with null. A reader repeats the question until it
  // gets null.
  EXPECT_EQ(window->childAt(onRetry.x(), onRetry.y()), alert) << "a direct child";
  EXPECT_EQ(alert->childAt(onRetry.x(), onRetry.y()), retry);
  EXPECT_EQ(retry->childAt(onRetry.x(), onRetry.y()), nullptr);
  // x is 700 and the window is 640 wide.
  const QPoint outside = global(700, 10);
  EXPECT_EQ(window->childAt(outside.x(), outside.y()), nullptr);
}

TEST_F(WindowAccessibility, ActionsReachTheToolkitInALaterTurnAndOnlyThoseTheNodeOffers) {
  show(errorScreen());
  QAccessibleInterface* retry = windowInterface()->child(0)->child(1);
  QAccessibleActionInterface* actions = retry->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(client_.performed.empty()) << "never inside the reader's call";
  // The node offers only press, so this request must vanish. It is made before the loop turns, so
  // that one list check covers both.
  actions->doAction(QAccessibleActionInterface::setFocusAction());
  settle();
  // Exactly one entry, with the id of the button: the press arrived once and the focus request not
  // at all.
  EXPECT_EQ(client_.performed, (std::vector{std::pair{std::int64_t{3}, SemanticsAction::press}}));

  // The alert has no actions, but still has an action interface, which lists none.
  EXPECT_TRUE(windowInterface()->child(0)->actionInterface()->actionNames().isEmpty());
}

TEST_F(WindowAccessibility, AGoneNodesInterfaceAnswersNothingThenQtLetsGoOfIt) {
  show(errorScreen());
  QAccessibleInterface* retry = windowInterface()->child(0)->child(1);
  // Taken while the node still exists, to ask Qt for the interface by id after it is gone.
  const QAccessible::Id id = QAccessible::uniqueId(retry);
  QAccessibleActionInterface* actions = retry->actionInterface();

  // Nodes 1 to 3 are all missing from this tree, so their interfaces lose their nodes, while the
  // test, like a reader, still has pointers to them.
  ui::SemanticsTree loading{{node(0, SemanticsRole::window, "", {0, 0, 640, 480}, {5}),
                             node(5, SemanticsRole::progressIndicator, "", {0, 0, 640, 480})}};
  loading.nodes[1].states = ui::kSemanticsBusy;
  show(loading);
  // The interface is not deleted during the update, so a reader in the middle of a call can still
  // ask it. It answers as an empty, invalid object until the turn ends.
  EXPECT_FALSE(retry->isValid());
  EXPECT_TRUE(retry->state().invalid);
  EXPECT_EQ(retry->text(QAccessible::Name), "");
  EXPECT_EQ(retry->parent(), nullptr);
  EXPECT_EQ(retry->childCount(), 0);
  EXPECT_EQ(retry->rect(), QRect());
  EXPECT_EQ(retry->role(), QAccessible::NoRole);
  EXPECT_TRUE(actions->actionNames().isEmpty());
  // An action on a gone node is dropped: even after the loop has run, the toolkit hears nothing.
  actions->doAction(QAccessibleActionInterface::pressAction());
  settle();
  EXPECT_TRUE(client_.performed.empty());
  // The interface is deleted by now, so retry and actions must not be used from here on; only the
  // id may.
  EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << "released once the turn ended";

  QAccessibleInterface* busy = windowInterface()->child(0);
  EXPECT_EQ(busy->role(), QAccessible::ProgressBar);
  EXPECT_TRUE(busy->state().busy);
}

TEST_F(WindowAccessibility, ThePagesTreeHangsUnderItsPlaceOffsetByItAndTakesActions) {
  // Node 5 is the place of a page: its texture id, set below, says which page tree hangs under it.
  ui::SemanticsTree window{{node(0, SemanticsRole::window, "", {0, 0, 640, 480}, {5}),
                            node(5, SemanticsRole::webView, "", {40, 60, 400, 300})}};
  window.nodes[1].textureId = 7;
  // The page has ids of its own and boxes measured from its own corner, not from the window's.
  ui::SemanticsTree page{{node(100, SemanticsRole::document, "Home", {0, 0, 400, 300}, {101, 102}),
                          node(101, SemanticsRole::heading, "Welcome", {10, 10, 200, 30}),
                          node(102, SemanticsRole::link, "More", {10, 50, 60, 20})}};
  // nodes[2] is node 102, the link; in this tree positions and ids differ.
  page.nodes[2].actions = {SemanticsAction::press, SemanticsAction::focus};
  pages_.trees[7] = page;

  show(window);
  QAccessibleInterface* view = windowInterface()->child(0);
  EXPECT_EQ(view->role(), QAccessible::Pane);
  EXPECT_EQ(view->childCount(), 0) << "no page source yet";
  // The page appears under its place at once, without a new window tree, and the view's interface
  // from before stays in use.
  host_->setPageSemantics(&pages_);
  ASSERT_EQ(view->childCount(), 1);
  QAccessibleInterface* document = view->child(0);
  EXPECT_EQ(document->role(), QAccessible::Document);
  EXPECT_EQ(document->parent(), view);
  ASSERT_EQ(document->childCount(), 2);
  QAccessibleInterface* heading = document->child(0);
  QAccessibleInterface* link = document->child(1);
  EXPECT_EQ(heading->role(), QAccessible::Heading);
  EXPECT_EQ(heading->text(QAccessible::Name), "Welcome");
  EXPECT_EQ(link->role(), QAccessible::Link);
  // 10, 50 in the page plus the page's place at 40, 60 gives 50, 110 in the window.
  EXPECT_EQ(link->rect(), QRect(global(50, 110), QSize(60, 20)));
  // The way up crosses from the page's tree into the window's: link, document, then the view.
  EXPECT_EQ(link->parent()->parent(), view);

  // Inside the link, which covers 50 to 110 across and 110 to 130 down in the window.
  QPoint onLink = global(55, 115);
  QAccessibleInterface* at = windowInterface();
  std::vector<QAccessibleInterface*> path;
  while ((at = at->childAt(onLink.x(), onLink.y()))) path.push_back(at);
  // Going down by childAt passes from the window's nodes into the page's without a break, and ends
  // at the link, which has no children.
  EXPECT_EQ(path, (std::vector{view, document, link}));

  link->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_TRUE(pages_.performed.empty());
  settle();
  // The page's action carries the texture id 7 as well as the node id 102, as a node id alone does
  // not say which page it belongs to.
  EXPECT_EQ(pages_.performed,
            (std::vector{std::tuple{std::int64_t{7}, std::int64_t{102}, SemanticsAction::focus}}));
  EXPECT_TRUE(client_.performed.empty()) << "a page's node is the page's";

  // The page changes: the link goes, the heading stays the same interface.
  page.nodes[0].children = {101};
  // Node 102 is last in the list. It leaves both its parent's children and the list, so the tree
  // stays consistent.
  page.nodes.pop_back();
  pages_.trees[7] = page;
  // Replacing the tree in the map tells nobody; this call makes the host read the page again.
  pages_.listener(7);
  EXPECT_FALSE(link->isValid());
  EXPECT_EQ(document->childCount(), 1);
  // A node that is in both trees keeps its interface, so a reader's place on the heading survives
  // the change.
  EXPECT_EQ(document->child(0), heading);

  // The page is covered: its place goes, and its nodes with it.
  show({{node(0, SemanticsRole::window, "", {0, 0, 640, 480})}});
  // The nodes of the page go with the place they hung under, though the page's own tree is still
  // in the map.
  EXPECT_FALSE(heading->isValid());
  EXPECT_FALSE(document->isValid());
}

// What a reader is told, straight from the window's semantics: Qt's offscreen platform has no
// accessibility bridge to hear it.
class AccessibilityEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qtApp();
    loop_ = std::make_unique<QtEventLoop>();
    window_ = std::make_unique<QWindow>();
    window_->setGeometry(100, 50, 640, 480);
    window_->show();
    window_->requestActivate();
    // Focus events are sent only for the window that has the keyboard, so the tests must not start
    // before this one has it.
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window_.get(); }));
    // Takes the place of a window host: actions are ignored, and each event goes into heard_ with
    // its type and the key of its node, in the order sent.
    semantics_ = std::make_unique<SemanticsAccessibility>(
        *window_, *loop_, [](std::int64_t, SemanticsAction) {},
        [this](QAccessibleEvent& e) { heard_.emplace_back(e.type(), keyOf(e)); });
  }

  static AccessibleNodeKey keyOf(QAccessibleEvent& e) {
    // An interface that is none of these nodes gets the key -1, -1, which matches no expected
    // entry and so fails the comparison.
    return accessibleNodeKey(e.accessibleInterface()).value_or(AccessibleNodeKey{-1, -1});
  }
  // A node of the window has no texture id in its key; a node of a page has one, as in {7, 101}.
  static AccessibleNodeKey inWindow(std::int64_t id) { return {std::nullopt, id}; }

  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<QWindow> window_;
  // Holds references to the window and the loop, so it is declared after them and destroyed before
  // them.
  std::unique_ptr<SemanticsAccessibility> semantics_;
  std::vector<std::pair<QAccessible::Event, AccessibleNodeKey>> heard_;
};

TEST_F(AccessibilityEvents, TheErrorScreenAppearingIsShownFocusedAndItsMessageToldWhenItChanges) {
  ui::SemanticsTree loading{{node(0, SemanticsRole::window, "", {0, 0, 640, 480}, {5}),
                             node(5, SemanticsRole::progressIndicator, "", {0, 0, 640, 480})}};
  semantics_->update({loading, {}});
  // Only the step from loading to error is of interest, so the events of the first tree are thrown
  // away.
  heard_.clear();

  ui::SemanticsTree error{{node(0, SemanticsRole::window, "", {0, 0, 640, 480}, {1}),
                           node(1, SemanticsRole::alert, "Failed to load", {0, 0, 640, 480}, {3}),
                           node(3, SemanticsRole::button, "Retry", {270, 200, 100, 40})}};
  error.nodes[1].live = ui::LiveRegion::assertive;
  error.nodes[2].states = ui::kSemanticsFocusable | ui::kSemanticsFocused;
  // The second list names node 1 as a live node to announce.
  semantics_->update({error, {1}});
  // The alert and the button are new, which is told by one reorder of their parent. The focus on
  // the button comes before the alert is shown.
  EXPECT_EQ(heard_, (std::vector<std::pair<QAccessible::Event, AccessibleNodeKey>>{
                        {QAccessible::ObjectReorder, inWindow(0)},
                        {QAccessible::Focus, inWindow(3)},
                        {QAccessible::ObjectShow, inWindow(1)}}));

  heard_.clear();
  error.nodes[1].name = "You are offline";
  semantics_->update({error, {1}});
  // The children and the focus are the same as before, so neither is told again. The live node is
  // shown again though it was there already, which is how its new message gets read out.
  EXPECT_EQ(heard_,
            (std::vector<std::pair<QAccessible::Event, AccessibleNodeKey>>{
                {QAccessible::NameChanged, inWindow(1)}, {QAccessible::ObjectShow, inWindow(1)}}));
}

TEST_F(AccessibilityEvents, OnlyTheWindowWithTheKeyboardMovesTheReadersFocus) {
  QWindow other;
  other.show();
  other.requestActivate();
  // The other window must really have the keyboard before the update, or the focus event would
  // rightly be sent.
  ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == &other; }));
  ui::SemanticsTree tree{{node(0, SemanticsRole::window, "", {0, 0, 640, 480}, {3}),
                          node(3, SemanticsRole::button, "Retry", {270, 200, 100, 40})}};
  tree.nodes[1].states = ui::kSemanticsFocused;
  semantics_->update({tree, {}});
  // The button has the focus in its tree, but only the new structure is told. A background window
  // must not pull the reader away from the one in use.
  EXPECT_EQ(heard_, (std::vector<std::pair<QAccessible::Event, AccessibleNodeKey>>{
                        {QAccessible::ObjectReorder, inWindow(0)}}));
}

TEST_F(AccessibilityEvents, APageThatChangesIsReadAgainAndItsFocusFollowed) {
  FakePages pages;
  ui::SemanticsTree page{{node(100, SemanticsRole::document, "Home", {0, 0, 400, 300}, {101}),
                          node(101, SemanticsRole::link, "More", {10, 50, 60, 20})}};
  pages.trees[7] = page;
  // Set before the window's tree, so the page is found as soon as its place appears.
  semantics_->setPageSemantics(&pages);
  ui::SemanticsTree window{{node(0, SemanticsRole::window, "", {0, 0, 640, 480}, {5}),
                            node(5, SemanticsRole::webView, "", {40, 60, 400, 300})}};
  window.nodes[1].textureId = 7;
  // In the window's tree the focus is on the page's place; the page itself has no focused node
  // yet.
  window.nodes[1].states = ui::kSemanticsFocused;
  semantics_->update({window, {}});
  heard_.clear();

  // The focus now moves inside the page, to link 101, while the window's tree stays as it was.
  page.nodes[1].states = ui::kSemanticsFocused;
  pages.trees[7] = page;
  pages.listener(7);
  // The change is told at node 5, the page's place in the window, and the focus goes to the node
  // inside the page.
  EXPECT_EQ(heard_, (std::vector<std::pair<QAccessible::Event, AccessibleNodeKey>>{
                        {QAccessible::ObjectReorder, inWindow(5)},
                        {QAccessible::Focus, AccessibleNodeKey{7, 101}}}));

  heard_.clear();
  // The same tree again: the page is still told as changed, but the focus is compared with where
  // it was and not repeated.
  pages.listener(7);
  EXPECT_EQ(heard_, (std::vector<std::pair<QAccessible::Event, AccessibleNodeKey>>{
                        {QAccessible::ObjectReorder, inWindow(5)}}))
      << "the focus stayed where it was";

  heard_.clear();
  // The window has a place for texture 7 only, so news of 8 is ignored.
  pages.listener(8);
  EXPECT_TRUE(heard_.empty()) << "a page the window does not show";
  // pages is a local and dies before semantics_, which belongs to the fixture, so it has to be
  // taken away here.
  semantics_->setPageSemantics(nullptr);
  EXPECT_FALSE(pages.listener);
}

}  // namespace
}  // namespace qv::desktop
