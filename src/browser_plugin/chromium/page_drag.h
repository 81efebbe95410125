#pragma once

// Files dragged from the desktop over one page, turned into the engine's drag events, so that
// the page's own dragenter, dragover, dragleave and drop handlers get them as File objects.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "browser_plugin/chromium/page_input.h"
#include "host/file_drag.h"

namespace qv::browser_plugin {

// In the plugin's world of every frame: a drag the page did not take where it is (its dragover
// not cancelled) is taken with no operation, and a drop the page did not cancel is cancelled,
// so that the engine never opens a dropped file in a tab of its own (or downloads it) where
// the page let it through; a file input still takes the files dropped on it.
extern const char kDropGuardScript[];

// Posts one command to the page's session and runs `answered` once the engine answered it or
// failed it, unless the page went meanwhile.
using PageCommandAnswered =
    std::function<void(const std::string& method, json params, std::function<void()> answered)>;

// Each drag event waits for the engine's answer to the one before: the engine decides what a
// drop does from the page's answer to the last move, and a drop that overtakes it is opened
// in a tab of its own. Moves that wait meanwhile give way to the latest.
//
// The engine takes the files when a drag enters and at its drop; its moves carry none. Its
// cancel tells the page nothing, so a leave is first a move off the page, which makes what
// the drag was over hear dragleave.
class PageDrag {
 public:
  explicit PageDrag(PageCommandAnswered send) : send_(std::move(send)) {}

  // A drag's first event in the page enters it, whatever its step.
  void drag(const host::FileDrag& drag);
  // The page is gone (a crash, another engine): it holds no drag any more, and nothing waits.
  void forget();

 private:
  struct Event {
    std::string type;
    graphics::Offset at;
    std::vector<std::string> files;
  };
  void dispatch(Event event);
  void sendNext();

  PageCommandAnswered send_;
  bool inPage_ = false;
  bool answerAwaited_ = false;
  std::deque<Event> waiting_;
};

}  // namespace qv::browser_plugin
