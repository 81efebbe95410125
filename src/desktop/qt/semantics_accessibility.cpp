/*
 * Joins two levels of semantics trees, the window's own and those of the pages shown in its
 * webView nodes, into one tree of Qt accessibility interfaces. Nodes are addressed by
 * AccessibleNodeKey; State resolves a key to a node, its parent, its children and its interface,
 * and reads a page's tree only when asked. A change replaces the index first, then releases the
 * interfaces of nodes that went, and only then raises events. Actions run the other way, posted to
 * the event loop and sent to the window's callback or the page source.
 */
#include "desktop/qt/semantics_accessibility.h"

#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/common/semantics_index.h"
#include "desktop/qt/accessible_semantics.h"

namespace qv::desktop {
namespace {

constexpr std::int64_t kRootId = 0;
// Stands for the window itself: the root node gets no NodeAccessible, as WindowAccessible answers
// for it.
constexpr AccessibleNodeKey kRootKey{std::nullopt, kRootId};

// A page's tree under a root of its own numbered 0 that leads to the document, as the index
// walks from 0; a page node numbered 0 below the document is left out (engines number from 1).
struct PageIndex {
  SemanticsIndex index;
  std::optional<std::int64_t> document;
  // True when indexPage added the root, which must then stay hidden from readers: a document
  // numbered 5 gives true, one numbered 0 gives false because it is the root itself.
  bool ownRoot() const { return document && *document != kRootId; }
};

// Takes the first node as the document. Document 5 with children 6 and 7 is indexed as 0 -> 5 ->
// 6, 7; the added root copies the document's rect so that a hit test starting at 0 can reach it. A
// null or empty tree gives a PageIndex without a document.
PageIndex indexPage(const ui::SemanticsTree* tree) {
  PageIndex page;
  if (!tree || tree->nodes.empty()) return page;
  const ui::SemanticsNode& document = tree->nodes.front();
  page.document = document.id;
  if (document.id == kRootId) {
    page.index = SemanticsIndex(*tree);
    return page;
  }
  ui::SemanticsTree rooted;
  rooted.nodes.reserve(tree->nodes.size() + 1);
  ui::SemanticsNode root;
  root.id = kRootId;
  root.rect = document.rect;
  root.children = {document.id};
  rooted.nodes.push_back(std::move(root));
  rooted.nodes.insert(rooted.nodes.end(), tree->nodes.begin(), tree->nodes.end());
  page.index = SemanticsIndex(rooted);
  return page;
}

bool finite(const graphics::Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

}  // namespace

// The SemanticsAccessibility holds the one lasting shared_ptr; interfaces, posted actions and the
// page listener lock a weak one for the length of a call. Once the owner goes, they find nothing
// and do nothing. The window, loop and pages pointers are borrowed.
struct SemanticsAccessibility::State {
  QWindow* window = nullptr;
  runtime::EventLoop* loop = nullptr;
  Perform perform;
  Notify notify;
  host::PageSemantics* pages = nullptr;
  SemanticsIndex index;
  // By texture, read at the first ask after a change.
  std::map<std::int64_t, PageIndex> pageTrees;
  // Ids and not pointers, as Qt owns the registered objects and may have deleted one: looking up
  // its id then gives null, where a pointer would dangle.
  std::map<AccessibleNodeKey, QAccessible::Id> interfaces;
  // Lets interfaceOf hand a weak reference to each new interface; a shared one here would keep the
  // State alive through itself.
  std::weak_ptr<State> self;

  // If two webView nodes show the same texture, the first in the index's order stands for it.
  const ui::SemanticsNode* webViewOf(std::int64_t texture) const {
    for (const auto& node : index.nodes()) {
      if (node.role == ui::SemanticsRole::webView && node.textureId == texture) return &node;
    }
    return nullptr;
  }

  // Null while no webView node shows the texture.
  const PageIndex* page(std::int64_t texture) {
    if (!pages || !webViewOf(texture)) return nullptr;
    auto found = pageTrees.find(texture);
    if (found == pageTrees.end()) {
      // An empty result is stored too, so a page without a tree is not asked for again until its
      // entry is dropped. The map keeps the returned pointer good while other pages are added;
      // erasing this texture's entry ends it.
      found = pageTrees.emplace(texture, indexPage(pages->pageTree(texture))).first;
    }
    return &found->second;
  }

  const ui::SemanticsNode* find(const AccessibleNodeKey& key) {
    if (!key.page) return index.find(key.id);
    const PageIndex* shown = page(*key.page);
    // The added root counts as no node: with document 5 in texture 3, the key {3, 0} finds
    // nothing, while {3, 5} finds the document.
    if (!shown || (shown->ownRoot() && key.id == kRootId)) return nullptr;
    return shown->index.find(key.id);
  }

  // Where the node's rect starts from, in the window's logical pixels.
  graphics::Offset originOf(const AccessibleNodeKey& key) const {
    if (!key.page) return {};
    const ui::SemanticsNode* view = webViewOf(*key.page);
    // A page's rects count from its view's corner: a node at left 10 in a view at left 200 lies at
    // 210 in the window.
    return view ? view->rect.topLeft() : graphics::Offset{};
  }

  std::vector<AccessibleNodeKey> childrenOf(const AccessibleNodeKey& key) {
    std::vector<AccessibleNodeKey> children;
    const ui::SemanticsNode* node = find(key);
    if (!node) return children;
    if (!key.page && node->role == ui::SemanticsRole::webView && node->textureId) {
      const PageIndex* shown = page(*node->textureId);
      // A page that can be read takes the place of the webView node's own children. Without a
      // document in the index, those children are listed after all.
      if (shown && shown->document && shown->index.find(*shown->document)) {
        children.push_back({node->textureId, *shown->document});
        return children;
      }
    }
    for (const std::int64_t child : node->children) children.push_back({key.page, child});
    return children;
  }

  // Must stay the inverse of childrenOf across the step between page and window, as childOnTheWay
  // climbs by it while readers descend by the other.
  std::optional<AccessibleNodeKey> parentOf(const AccessibleNodeKey& key) {
    if (!find(key)) return std::nullopt;
    if (!key.page) {
      const ui::SemanticsNode* parent = index.parentOf(key.id);
      if (!parent) return std::nullopt;
      return AccessibleNodeKey{std::nullopt, parent->id};
    }
    // Not null here: the find above has already gone through this page.
    const PageIndex* shown = page(*key.page);
    const ui::SemanticsNode* parent = shown->index.parentOf(key.id);
    if (parent && !(shown->ownRoot() && parent->id == kRootId)) {
      return AccessibleNodeKey{key.page, parent->id};
    }
    // The document's parent is the place its page shows.
    const ui::SemanticsNode* view = webViewOf(*key.page);
    if (!view) return std::nullopt;
    return AccessibleNodeKey{std::nullopt, view->id};
  }

  std::optional<AccessibleNodeKey> deepestAt(graphics::Offset point) {
    const ui::SemanticsNode* hit = index.nodeAt(point);
    if (!hit) return std::nullopt;
    if (hit->role == ui::SemanticsRole::webView && hit->textureId) {
      if (const PageIndex* shown = page(*hit->textureId)) {
        // The page is asked in its own coordinates: the point (250, 80) in a view at (200, 50)
        // becomes (50, 30). A hit on nothing but the added root falls through to the view.
        const ui::SemanticsNode* inPage = shown->index.nodeAt(point - hit->rect.topLeft());
        if (inPage && !(shown->ownRoot() && inPage->id == kRootId)) {
          return AccessibleNodeKey{hit->textureId, inPage->id};
        }
      }
    }
    return AccessibleNodeKey{std::nullopt, hit->id};
  }

  std::optional<AccessibleNodeKey> focused() {
    const ui::SemanticsNode* node = index.focused();
    if (!node) return std::nullopt;
    // A page's focus counts only while the window's tree has the focus on its webView node;
    // otherwise the focused node of the window is the answer, whatever the page says.
    if (node->role == ui::SemanticsRole::webView && node->textureId) {
      if (const PageIndex* shown = page(*node->textureId)) {
        const ui::SemanticsNode* inPage = shown->index.focused();
        if (inPage && !(shown->ownRoot() && inPage->id == kRootId)) {
          return AccessibleNodeKey{node->textureId, inPage->id};
        }
      }
    }
    return AccessibleNodeKey{std::nullopt, node->id};
  }

  QAccessibleInterface* interfaceOf(const AccessibleNodeKey& key);

  // Interfaces of nodes that went answer nothing for the rest of this turn, then Qt lets go
  // of them: lookups by their id find nothing after that.
  void releaseGone() {
    // Callers replace or drop the changed indexes before coming here. For a page whose entry was
    // dropped, find reads the tree anew, so the check is made against the present page.
    for (auto it = interfaces.begin(); it != interfaces.end();) {
      if (find(it->first)) {
        ++it;
        continue;
      }
      // The queued call carries only the id, so it does not depend on this State still being
      // there.
      const QAccessible::Id id = it->second;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [id] { QAccessible::deleteAccessibleInterface(id); },
          Qt::QueuedConnection);
      // The entry goes at once, though the deletion waits: a node that returns under the same key
      // gets a new interface and not the one about to be deleted.
      it = interfaces.erase(it);
    }
  }

  void raise(QAccessible::Event type, const AccessibleNodeKey& key) {
    // Only the window that has the keyboard moves a reader's focus.
    if (type == QAccessible::Focus && QGuiApplication::focusWindow() != window) return;
    // Makes the interface if no reader has asked for it yet. It is null for a node not in the
    // trees, and the event is then dropped.
    QAccessibleInterface* iface = interfaceOf(key);
    if (!iface) return;
    // The event lives on the stack, so a Notify must be done with it when it returns.
    QAccessibleEvent event(iface, type);
    notify(event);
  }
};

namespace {

using State = SemanticsAccessibility::State;

QRect screenRect(const State& state, const graphics::Rect& box, graphics::Offset origin) {
  const graphics::Rect r = box.translated(origin);
  // Rounding needs finite numbers, so a box with an infinite or NaN edge gives an empty rect, as
  // does one without area.
  if (!state.window || !finite(r) || !(r.width > 0) || !(r.height > 0)) return {};
  const QPoint topLeft = state.window->mapToGlobal(
      QPoint(static_cast<int>(std::lround(r.left)), static_cast<int>(std::lround(r.top))));
  return {topLeft,
          QSize(static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)))};
}

// The child of `parent` on the way down to the deepest node at a screen point.
QAccessibleInterface* childOnTheWay(State& state, const AccessibleNodeKey& parent, int x, int y) {
  if (!state.window) return nullptr;
  const QPointF local = state.window->mapFromGlobal(QPointF(x, y));
  std::optional<AccessibleNodeKey> at = state.deepestAt({local.x(), local.y()});
  // Climbs from the deepest node until the next step up is the parent. With 0 -> 4 -> 9 under the
  // point, the window gets 4, node 4 gets 9, and node 9 gets null, as the climb passes the root
  // without meeting it.
  while (at) {
    const std::optional<AccessibleNodeKey> up = state.parentOf(*at);
    if (up == parent) return state.interfaceOf(*at);
    at = up;
  }
  return nullptr;
}

// Holds a key and a weak State, no node, so it can outlast both the node and the window's
// semantics. Its answers about the node start from an empty default that stays when serve finds
// nothing.
class NodeAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  NodeAccessible(std::weak_ptr<State> state, AccessibleNodeKey key)
      : state_(std::move(state)), key_(key) {}
  NodeAccessible(const NodeAccessible&) = delete;
  NodeAccessible& operator=(const NodeAccessible&) = delete;

  const AccessibleNodeKey& key() const { return key_; }

  bool isValid() const override {
    // The empty body is enough: serve's own result tells whether the node still exists.
    return serve([](State&, const ui::SemanticsNode&) {});
  }
  // No QObject stands behind a node, so Qt cannot look the interface up by object; interfaceOf
  // registers it under an id instead.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    const auto state = state_.lock();
    return state ? state->window : nullptr;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* found = nullptr;
    serve(
        [&](State& state, const ui::SemanticsNode&) { found = childOnTheWay(state, key_, x, y); });
    return found;
  }
  QAccessibleInterface* parent() const override {
    QAccessibleInterface* found = nullptr;
    serve([&](State& state, const ui::SemanticsNode&) {
      // For a node right below the root this is the window's interface, which interfaceOf gets
      // from Qt for the root key.
      if (const auto up = state.parentOf(key_)) found = state.interfaceOf(*up);
    });
    return found;
  }
  QAccessibleInterface* child(int index) const override {
    QAccessibleInterface* found = nullptr;
    serve([&](State& state, const ui::SemanticsNode&) {
      const auto children = state.childrenOf(key_);
      if (index >= 0 && static_cast<std::size_t>(index) < children.size()) {
        found = state.interfaceOf(children[static_cast<std::size_t>(index)]);
      }
    });
    return found;
  }
  int childCount() const override {
    int count = 0;
    serve([&](State& state, const ui::SemanticsNode&) {
      count = static_cast<int>(state.childrenOf(key_).size());
    });
    return count;
  }
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text t) const override {
    QString answer;
    serve([&](State&, const ui::SemanticsNode& node) {
      if (t == QAccessible::Name) answer = accessibleText(node.name);
      // AT-SPI reads no text value of its own: the value is the description too.
      if (t == QAccessible::Value || t == QAccessible::Description) {
        answer = accessibleText(node.value);
      }
    });
    return answer;
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    QRect answer;
    serve([&](State& state, const ui::SemanticsNode& node) {
      answer = screenRect(state, node.rect, state.originOf(key_));
    });
    return answer;
  }
  QAccessible::Role role() const override {
    QAccessible::Role answer = QAccessible::NoRole;
    serve([&](State&, const ui::SemanticsNode& node) { answer = accessibleRole(node.role); });
    return answer;
  }
  QAccessible::State state() const override {
    QAccessible::State answer;
    const bool found =
        serve([&](State&, const ui::SemanticsNode& node) { answer = accessibleState(node); });
    // Set after serve, whose body overwrites the whole answer.
    answer.invalid = !found;
    return answer;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // QAccessibleActionInterface
  QStringList actionNames() const override {
    QStringList names;
    serve([&](State&, const ui::SemanticsNode& node) { names = accessibleActions(node); });
    return names;
  }
  void doAction(const QString& name) override {
    serve([&](State& state, const ui::SemanticsNode& node) {
      const auto action = semanticsActionNamed(node, name);
      if (!action || !state.loop) return;
      // The name is matched to an action now, but the action runs later, so the task copies the
      // key and takes the State weakly: this interface may be deleted before then. The page source
      // and callback are those set when the task runs.
      state.loop->post([weak = state_, key = key_, action = *action] {
        const auto state = weak.lock();
        if (!state) return;
        if (key.page) {
          if (state->pages) state->pages->performPageAction(*key.page, key.id, action);
        } else if (state->perform) {
          state->perform(key.id, action);
        }
      });
    });
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Private because Qt owns the interface once it is registered: it ends through
  // QAccessible::deleteAccessibleInterface, not a delete here.
  ~NodeAccessible() override = default;

  // Runs `body` against the node as the tree has it now; false once it or the window's
  // semantics have gone.
  template <class Body>
  bool serve(Body body) const {
    // The lock keeps the State alive until the body returns. The node points into one of its
    // indexes, so a body must not replace the trees.
    const auto state = state_.lock();
    if (!state) return false;
    const ui::SemanticsNode* node = state->find(key_);
    if (!node) return false;
    body(*state, *node);
    return true;
  }

  std::weak_ptr<State> state_;
  const AccessibleNodeKey key_;
};

// Answers for the root node: its children are those of kRootKey, while the title, geometry and
// activity come from the QWindow. It works on without the State, then showing a window with no
// children.
class WindowAccessible final : public QAccessibleObject {
 public:
  WindowAccessible(QWindow* window, std::weak_ptr<State> state)
      : QAccessibleObject(window), state_(std::move(state)) {}

  QWindow* window() const override { return qobject_cast<QWindow*>(object()); }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  }
  QAccessibleInterface* child(int index) const override {
    const auto state = state_.lock();
    if (!state) return nullptr;
    const auto children = state->childrenOf(kRootKey);
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
    return state->interfaceOf(children[static_cast<std::size_t>(index)]);
  }
  int childCount() const override {
    const auto state = state_.lock();
    return state ? static_cast<int>(state->childrenOf(kRootKey).size()) : 0;
  }
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override {
    const auto state = state_.lock();
    return state ? childOnTheWay(*state, kRootKey, x, y) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const auto state = state_.lock();
    if (!state) return nullptr;
    const auto focused = state->focused();
    // Focus on the root node is the window's own, so no child is named for it.
    return focused && *focused != kRootKey ? state->interfaceOf(*focused) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    QWindow* shown = window();
    if (t != QAccessible::Name || !shown) return {};
    // The root node's name serves only for a window without a title.
    if (!shown->title().isEmpty()) return shown->title();
    const auto state = state_.lock();
    const ui::SemanticsNode* node = state ? state->index.find(kRootId) : nullptr;
    return node ? accessibleText(node->name) : QString();
  }
  QRect rect() const override {
    QWindow* shown = window();
    if (!shown) return {};
    return {shown->mapToGlobal(QPoint(0, 0)), shown->size()};
  }
  QAccessible::Role role() const override { return QAccessible::Window; }
  QAccessible::State state() const override {
    QAccessible::State answer;
    QWindow* shown = window();
    if (!shown) {
      answer.invalid = true;
      return answer;
    }
    answer.active = shown->isActive();
    answer.focusable = true;
    answer.focused = shown->isActive();
    answer.invisible = !shown->isVisible();
    return answer;
  }

 private:
  std::weak_ptr<State> state_;
};

// Compares keys, not addresses, as an interface may have been made anew for the same node. A null
// child or an interface of another kind has no key and gives -1.
template <class Keys>
int positionOf(const Keys& keys, const QAccessibleInterface* child) {
  const auto key = accessibleNodeKey(child);
  if (!key) return -1;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == *key) return static_cast<int>(i);
  }
  return -1;
}

int NodeAccessible::indexOfChild(const QAccessibleInterface* child) const {
  int at = -1;
  serve([&](State& state, const ui::SemanticsNode&) {
    at = positionOf(state.childrenOf(key_), child);
  });
  return at;
}

int WindowAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto state = state_.lock();
  return state ? positionOf(state->childrenOf(kRootKey), child) : -1;
}

// The QWindows with semantics, for the factory.
std::unordered_map<const QObject*, std::weak_ptr<State>>& windowsWithSemantics() {
  // Weak, so that an entry does not keep a State alive after its owner.
  static std::unordered_map<const QObject*, std::weak_ptr<State>> windows;
  return windows;
}

QAccessibleInterface* windowFactory(const QString&, QObject* object) {
  // Qt asks its factories about objects of other kinds too; null leaves the object to the next
  // one.
  const auto& windows = windowsWithSemantics();
  const auto found = windows.find(object);
  if (found == windows.end()) return nullptr;
  // The cast holds because only addresses of QWindows are put in as keys.
  return new WindowAccessible(static_cast<QWindow*>(object), found->second);
}

}  // namespace

std::optional<AccessibleNodeKey> accessibleNodeKey(const QAccessibleInterface* iface) {
  if (const auto* node = dynamic_cast<const NodeAccessible*>(iface)) return node->key();
  if (dynamic_cast<const WindowAccessible*>(iface)) return kRootKey;
  return std::nullopt;
}

// Gives one interface per node for as long as Qt knows its id. The window's comes from Qt's own
// lookup by object, which leads to windowFactory; a node's is made at the first ask.
QAccessibleInterface* State::interfaceOf(const AccessibleNodeKey& key) {
  if (key == kRootKey) return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
  if (!find(key)) return nullptr;
  if (const auto known = interfaces.find(key); known != interfaces.end()) {
    if (QAccessibleInterface* iface = QAccessible::accessibleInterface(known->second)) {
      return iface;
    }
  }
  auto* iface = new NodeAccessible(self, key);
  // Registering hands the object to Qt. The assignment also replaces an id that Qt no longer
  // knows.
  interfaces[key] = QAccessible::registerAccessibleInterface(iface);
  return iface;
}

SemanticsAccessibility::SemanticsAccessibility(QWindow& window, runtime::EventLoop& loop,
                                               Perform perform, Notify notify)
    : state_(std::make_shared<State>()) {
  state_->window = &window;
  state_->loop = &loop;
  state_->perform = std::move(perform);
  state_->notify = notify ? std::move(notify) : [](QAccessibleEvent& event) {
    QAccessible::updateAccessibility(&event);
  };
  state_->self = state_;
  // Qt's factories are process-wide, so a second window must not install this one again. It stays
  // installed, and the map decides which windows it answers for.
  static const bool installed = [] {
    QAccessible::installFactory(windowFactory);
    return true;
  }();
  (void)installed;
  windowsWithSemantics()[&window] = state_;
}

SemanticsAccessibility::~SemanticsAccessibility() {
  // Takes the listener off the page source, which must therefore still exist here unless it was
  // replaced with null before.
  setPageSemantics(nullptr);
  windowsWithSemantics().erase(state_->window);
  for (const auto& [key, id] : state_->interfaces) QAccessible::deleteAccessibleInterface(id);
}

void SemanticsAccessibility::update(const ui::SemanticsUpdate& update) {
  State& state = *state_;
  SemanticsIndex next(update.tree);
  // Compared before the move below, which overwrites the old index.
  const SemanticsChanges changes = changesBetween(state.index, next);
  state.index = std::move(next);
  // Pages no longer shown are read afresh when they show again.
  std::erase_if(state.pageTrees, [&](const auto& page) { return !state.webViewOf(page.first); });
  // Comes before the notices, since a reader may query the tree from inside an event and should
  // meet only nodes that are still there.
  state.releaseGone();
  for (const AccessibleNotice& notice : noticesFor(changes, update.announce, state.index)) {
    state.raise(notice.event, {std::nullopt, notice.id});
  }
}

// Raises no events; the next update is compared with an empty index.
void SemanticsAccessibility::clear() {
  state_->index = SemanticsIndex();
  state_->pageTrees.clear();
  state_->releaseGone();
}

void SemanticsAccessibility::setPageSemantics(host::PageSemantics* pages) {
  State& state = *state_;
  if (state.pages == pages) return;
  if (state.pages) state.pages->setChangeListener(nullptr);
  state.pages = pages;
  state.pageTrees.clear();
  // The new source is already in place, so the check runs against it; with null no page resolves,
  // and the interfaces of all page nodes are released.
  state.releaseGone();
  if (!pages) return;
  pages->setChangeListener([weak = std::weak_ptr<State>(state_)](std::int64_t texture) {
    const auto state = weak.lock();
    if (!state) return;
    // A page not read before has no focus a reader knew of.
    const auto focusedBefore = state->pageTrees.contains(texture) ? state->focused() : std::nullopt;
    // Dropped only after the old focus was read, as focused would otherwise answer from the new
    // tree. The calls below then read the page afresh when they need it.
    state->pageTrees.erase(texture);
    state->releaseGone();
    const ui::SemanticsNode* view = state->webViewOf(texture);
    if (!view) return;
    state->raise(QAccessible::ObjectReorder, {std::nullopt, view->id});
    // The focus moving inside the page moves the reader's.
    const auto focused = state->focused();
    // Focus going from node 7 to node 9 of this page raises an event for 9. Focus that stayed on
    // 7, or that lies outside this page, raises none.
    if (focused && focused->page == texture && focused != focusedBefore) {
      state->raise(QAccessible::Focus, *focused);
    }
  });
}

}  // namespace qv::desktop
