#pragma once

// One page's own accessibility tree, mirrored from the engine while assistive clients listen,
// and a reader's actions on it done as the user would do them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "browser_plugin/chromium/ax_tree.h"
#include "toolkit/graphics/geometry.h"
#include "toolkit/runtime/pending.h"
#include "toolkit/ui/semantics_tree.h"

namespace qv::browser_plugin {

// Reads are asynchronous and never pile up: a change told while one is under way makes one
// more once it is done. Boxes come from one snapshot of the page's layout after the tree
// (DOMSnapshot.captureSnapshot, rather than a round trip per node): the engine's CSS pixels,
// less the document's scroll, which are the view's logical pixels (its screen has the view's
// scale, the page no zoom of its own). A press asks the node's box anew (DOM.getContentQuads).
// A tree or layout whose reply is too large to take, or that the engine cannot make within a
// command's time limit, is not asked for again until another document loads: each ask would
// cost the engine all of it again, for nothing. UI thread only.
class PageAccessibility {
 public:
  struct Hooks {
    // A command on the page's session; fails when there is no page.
    std::function<runtime::Pending<nlohmann::json>(const std::string& method,
                                                   nlohmann::json params)>
        call;
    // The tree changed or went.
    std::function<void()> changed;
    // A user's click at this point of the view.
    std::function<void(graphics::Offset)> click;
    // The user's Enter key, to what has focus.
    std::function<void()> enter;
    // The page is loading a document: its tree is read when it has loaded.
    std::function<bool()> loading;
    // The view's size in logical pixels.
    std::function<graphics::Size()> viewSize;
  };

  explicit PageAccessibility(Hooks hooks, AxTreeCaps caps = {});
  ~PageAccessibility();
  PageAccessibility(const PageAccessibility&) = delete;
  PageAccessibility& operator=(const PageAccessibility&) = delete;

  void setClients(ui::AssistiveClients clients);
  // The page runs on a session of the engine (released, or made again on a new one).
  void pageRunning();
  // Its session went (the engine went, the page closed): nothing more is asked of it.
  void pageGone();
  // An event of the page's own session.
  void event(const std::string& method, const nlohmann::json& params);
  // The page scrolled: the tree's boxes are read again, the tree itself is not.
  void scrolled();
  // Focus moved in the page: the tree is read again for its focused state.
  void focusMoved();

  // Null while there is none.
  const ui::SemanticsTree* tree() const { return tree_ ? &tree_->tree : nullptr; }
  // False for a node not in the current tree, or without that action.
  bool perform(std::int64_t nodeId, ui::SemanticsAction action);

 private:
  enum class Reading { idle, once, again };
  bool active() const { return clients_ == ui::AssistiveClients::listening && running_; }
  void enable();
  void read();
  void readDone(std::uint64_t generation);
  void boxes(std::uint64_t generation, AxTree tree);
  void publish(AxTree tree);
  // What was read or is being read no longer counts (another document, no client): the tree
  // goes, and the next document is read when it has loaded.
  void documentGone();
  // The tree goes, and the host is told.
  void dropTree();
  // What was asked before this no longer counts.
  void forgetReads();
  // A click where the node shows, scrolled into view if need be; focus and Enter without a box.
  runtime::Pending<void> press(std::int64_t domNode);

  Hooks hooks_;
  AxTreeCaps caps_;
  ui::AssistiveClients clients_ = ui::AssistiveClients::none;
  bool running_ = false;
  bool enabled_ = false;
  Reading reading_ = Reading::idle;
  // The current document was read after it loaded, or will be.
  bool loadRead_ = false;
  // The current document's tree, or its layout, is too large to read (in size or in time).
  bool treeTooLarge_ = false;
  bool layoutTooLarge_ = false;
  std::uint64_t generation_ = 0;
  std::optional<AxTree> tree_;
  std::unordered_map<std::int64_t, std::size_t> index_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qv::browser_plugin
