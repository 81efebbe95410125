/*
 * Keeps a copy of the page's accessibility tree for assistive clients and turns their actions into
 * focus, clicks or Enter. An event or enable() starts read(), which fetches the tree and passes it
 * to boxes() for its rectangles; publish() then swaps it in and tells the host, and readDone()
 * starts one more read if something changed meanwhile. Replies count only while the object lives
 * and generation_ is the one they were asked under, so a late answer about an old document cannot
 * replace the new one's tree. Asking the engine needs both a listening client and a running page,
 * which may come in either order.
 */
#include "browser_plugin/chromium/page_accessibility.h"

#include <algorithm>
#include <vector>

#include "browser_plugin/chromium/devtools_client.h"
#include "browser_plugin/chromium/json_fields.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {

using json = nlohmann::json;

namespace {

// A reply too large to take, or one the engine could not make in time: asking again would
// cost the engine as much again, and the page with it.
bool tooLarge(const std::exception_ptr& e) {
  // An exception_ptr does not show its type, so it is thrown again here and sorted by the catch
  // clauses.
  try {
    std::rethrow_exception(e);
  } catch (const ReplyTooLargeError&) {
    return true;
  } catch (const CommandTimedOutError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

PageAccessibility::PageAccessibility(Hooks hooks, AxTreeCaps caps)
    : hooks_(std::move(hooks)), caps_(caps) {}

PageAccessibility::~PageAccessibility() {
  *alive_ = false;
}

void PageAccessibility::setClients(ui::AssistiveClients clients) {
  if (clients == clients_) return;
  clients_ = clients;
  if (clients == ui::AssistiveClients::listening) {
    // With no page running yet, the choice is only remembered and pageRunning() enables later.
    if (running_) enable();
    return;
  }
  // Sent only to a session that was enabled and still runs; pageGone() clears both flags, so a
  // lost session is not asked.
  if (running_ && enabled_) {
    hooks_.call("Accessibility.disable", json::object())
        .then([](const json&) {}, [](std::exception_ptr e) { runtime::log(textForm(e)); });
  }
  enabled_ = false;
  documentGone();
}

void PageAccessibility::pageRunning() {
  running_ = true;
  if (clients_ == ui::AssistiveClients::listening) enable();
}

void PageAccessibility::pageGone() {
  running_ = false;
  enabled_ = false;
  documentGone();
}

void PageAccessibility::enable() {
  if (enabled_) return;
  // Set before the reply comes, so a second call meanwhile does not send the command again.
  // pageGone() clears it, because a new session has to be enabled anew.
  enabled_ = true;
  hooks_.call("Accessibility.enable", json::object())
      .then([](const json&) {}, [](std::exception_ptr e) { runtime::log(textForm(e)); });
  // A page still loading is read when it has loaded.
  if (!hooks_.loading || !hooks_.loading()) read();
}

void PageAccessibility::event(const std::string& method, const json& params) {
  if (!active()) return;
  if (method == "Accessibility.nodesUpdated" || method == "Page.navigatedWithinDocument") {
    return read();
  }
  // Either says the document has loaded (the engine's accessibility does not always): one read
  // for both.
  if (method == "Accessibility.loadComplete" || method == "Page.loadEventFired") {
    if (loadRead_) return;
    loadRead_ = true;
    return read();
  }
  // A frame with a parentId is an embedded one, and its navigation leaves the page's document in
  // place. The last test keeps an event that carries no frame at all from passing as the main
  // frame's.
  const bool mainFrameNavigated = method == "Page.frameNavigated" &&
                                  !field(objectField(params, "frame"), "parentId") &&
                                  field(params, "frame");
  if (mainFrameNavigated || method == "Inspector.targetCrashed") documentGone();
}

void PageAccessibility::scrolled() {
  if (!active() || !tree_ || layoutTooLarge_) return;
  // A read under way asks the layout after it has the tree: the one more it makes is enough.
  if (reading_ != Reading::idle) {
    reading_ = Reading::again;
    return;
  }
  reading_ = Reading::once;
  // Passes a copy, so tree_ stays whole and usable until the new boxes arrive and publish() can
  // compare the two.
  boxes(generation_, *tree_);
}

void PageAccessibility::focusMoved() {
  if (tree_) read();
}

void PageAccessibility::documentGone() {
  // The reads are forgotten and the flags reset before dropTree() calls the host, so a host that
  // reacts at once finds the state of a fresh document.
  forgetReads();
  loadRead_ = false;
  treeTooLarge_ = false;
  layoutTooLarge_ = false;
  dropTree();
}

void PageAccessibility::dropTree() {
  // Without a tree the host has nothing to be told, so repeated calls notify it once.
  if (!tree_) return;
  tree_.reset();
  index_.clear();
  hooks_.changed();
}

void PageAccessibility::forgetReads() {
  ++generation_;
  // The replies still on their way will be ignored and will not reach readDone(), so the state
  // must go idle here or no later read could start.
  reading_ = Reading::idle;
}

void PageAccessibility::read() {
  if (!active() || treeTooLarge_) return;
  // However many changes come during a read, they make one more: three calls while reading_ is
  // once leave it at again, and readDone() then reads a single time.
  if (reading_ != Reading::idle) {
    reading_ = Reading::again;
    return;
  }
  reading_ = Reading::once;
  std::weak_ptr<bool> alive = alive_;
  const std::uint64_t generation = generation_;
  hooks_.call("Accessibility.getFullAXTree", json::object())
      .then(
          [this, alive, generation](const json& reply) {
            if (!alive.lock() || generation != generation_) return;
            const json* nodes = field(reply, "nodes");
            auto tree = readAxTree(nodes ? *nodes : json(), caps_);
            if (!tree) {
              runtime::log("the page's accessibility tree has no root");
              return readDone(generation);
            }
            boxes(generation, std::move(*tree));
          },
          [this, alive, generation](std::exception_ptr e) {
            if (!alive.lock() || generation != generation_) return;
            if (tooLarge(e)) {
              runtime::log("the page's accessibility tree is too large to read (", textForm(e),
                           "): the page has none until another document loads");
              // Set before readDone(), whose repeat read then stops at the check in read(). After
              // any other failure the earlier tree stays, and a read asked for meanwhile still
              // runs.
              treeTooLarge_ = true;
              dropTree();
            } else {
              runtime::log("the page's accessibility tree was not read: ", textForm(e));
            }
            readDone(generation);
          });
}

void PageAccessibility::boxes(std::uint64_t generation, AxTree tree) {
  if (layoutTooLarge_) {
    publish(std::move(tree));
    return readDone(generation);
  }
  std::weak_ptr<bool> alive = alive_;
  // Shared because both callbacks need the tree and only one of them will run; that one moves it
  // out.
  auto batch = std::make_shared<AxTree>(std::move(tree));
  // One snapshot of the layout: a round trip per node costs far more on a page of thousands.
  hooks_.call("DOMSnapshot.captureSnapshot", {{"computedStyles", json::array()}})
      .then(
          [this, alive, generation, batch](const json& reply) {
            if (!alive.lock() || generation != generation_) return;
            const auto boxes = snapshotBoxes(reply);
            for (std::size_t i = 0; i < batch->domNodes.size(); ++i) {
              if (!batch->domNodes[i]) continue;
              const auto box = boxes.find(*batch->domNodes[i]);
              // A node whose DOM node is not in the snapshot gets an empty rectangle rather than a
              // stale one from an earlier read. Nodes without a DOM node are skipped above and
              // keep the rectangle they came with.
              batch->tree.nodes[i].rect = box != boxes.end() ? box->second : graphics::Rect{};
            }
            publish(std::move(*batch));
            readDone(generation);
          },
          [this, alive, generation, batch](std::exception_ptr e) {
            if (!alive.lock() || generation != generation_) return;
            // The tree is still worth having without its boxes.
            if (tooLarge(e)) {
              runtime::log("the page's layout is too large to read (", textForm(e),
                           "): its tree has no boxes until another document loads");
              layoutTooLarge_ = true;
            } else {
              runtime::log("the page's layout was not read: ", textForm(e));
            }
            publish(std::move(*batch));
            readDone(generation);
          });
}

void PageAccessibility::publish(AxTree tree) {
  // An identical tree is dropped without telling the host, so a reread that finds nothing new
  // causes no work there.
  if (tree_ && tree_->tree == tree.tree && tree_->domNodes == tree.domNodes) return;
  tree_ = std::move(tree);
  index_.clear();
  index_.reserve(tree_->tree.nodes.size());
  // Maps each node's id to its position, which perform() uses for both tree.nodes and domNodes;
  // the two run in parallel, so they must be replaced together with the index.
  for (std::size_t i = 0; i < tree_->tree.nodes.size(); ++i) index_[tree_->tree.nodes[i].id] = i;
  hooks_.changed();
}

void PageAccessibility::readDone(std::uint64_t generation) {
  // The host's changed() ran just before this in publish() or dropTree() and may have ended the
  // document, in which case reading_ belongs to a newer generation.
  if (generation != generation_) return;
  const bool again = reading_ == Reading::again;
  reading_ = Reading::idle;
  if (again) read();
}

bool PageAccessibility::perform(std::int64_t nodeId, ui::SemanticsAction action) {
  if (!tree_ || !active()) return false;
  const auto found = index_.find(nodeId);
  if (found == index_.end()) return false;
  const auto& actions = tree_->tree.nodes[found->second].actions;
  const auto dom = tree_->domNodes[found->second];
  // The reader may act on an older tree, so the action must still be among those the node offers
  // now, and the node needs a DOM node to aim at.
  if (!dom || std::find(actions.begin(), actions.end(), action) == actions.end()) return false;
  if (action == ui::SemanticsAction::focus) {
    hooks_.call("DOM.focus", {{"backendNodeId", *dom}})
        .then([](const json&) {}, [](std::exception_ptr e) { runtime::log(textForm(e)); });
    return true;
  }
  // Any offered action other than focus is done as a press. True means the action was started; a
  // later failure is only logged.
  press(*dom).then([] {}, [](std::exception_ptr e) { runtime::log(textForm(e)); });
  return true;
}

runtime::Pending<void> PageAccessibility::press(std::int64_t domNode) {
  std::weak_ptr<bool> alive = alive_;
  const std::uint64_t generation = generation_;
  // Checked after each wait. The weak pointer comes first, since generation_ may not be read once
  // the object is gone.
  const auto current = [&] { return alive.lock() && generation == generation_; };
  const json target = {{"backendNodeId", domNode}};
  // Where a user would click: the middle of its box, once the page shows it.
  std::optional<graphics::Offset> at;
  // The first pass takes the box where it is; the second scrolls to the node and asks again. In a
  // view of 800 by 600, a centre at (400, 900) fails the first pass because 900 is not below 600,
  // and after scrolling it may be at (400, 300) and is clicked.
  for (int attempt = 0; attempt < 2 && !at; ++attempt) {
    std::optional<graphics::Rect> box;
    try {
      if (attempt > 0) {
        auto scrolled = hooks_.call("DOM.scrollIntoViewIfNeeded", target);
        co_await std::move(scrolled);
        if (!current()) co_return;
      }
      auto quads = hooks_.call("DOM.getContentQuads", target);
      json reply = co_await std::move(quads);
      if (!current()) co_return;
      box = quadsBounds(reply);
    } catch (const DevToolsError&) {
      // A refused command leaves box empty, which ends the loop below and falls back to focus and
      // Enter.
      if (!current()) co_return;
    }
    if (!box || box->width <= 0 || box->height <= 0) break;
    const graphics::Size view = hooks_.viewSize();
    const graphics::Offset centre = box->center();
    if (centre.x >= 0 && centre.y >= 0 && centre.x < view.width && centre.y < view.height) {
      at = centre;
    }
  }
  if (at) co_return hooks_.click(*at);
  // Reached when the node has no usable box or its centre stays outside the view. If the focus
  // fails, the exception leaves before Enter, which would otherwise go to whatever element had
  // focus.
  auto focused = hooks_.call("DOM.focus", target);
  co_await std::move(focused);
  if (current()) hooks_.enter();
}

}  // namespace qv::browser_plugin
