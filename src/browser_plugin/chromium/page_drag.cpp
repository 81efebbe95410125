#include "browser_plugin/chromium/page_drag.h"

namespace qv::browser_plugin {
namespace {

// The engine's drag operation bits: copy 1, link 2, move 16. A page only reads what it is
// given.
constexpr int kCopyOperation = 1;
// Off the page's top left: nothing of the page is there.
constexpr graphics::Offset kOffThePage{-1, -1};

}  // namespace

// Added at the window's capture, the check runs behind every listener of the page, at the
// window's bubbling; a listener added again while it waits is the same one, not a second.
const char kDropGuardScript[] = R"JS((() => {
  if (globalThis.__qvDropGuard) return;
  globalThis.__qvDropGuard = true;
  const onFileInput = (event) => {
    const target = event.composedPath()[0];
    return target instanceof HTMLInputElement && target.type === 'file';
  };
  const unlessTaken = (event) => {
    if (event.defaultPrevented || onFileInput(event)) return;
    event.preventDefault();
    if (event.type === 'dragover' && event.dataTransfer) event.dataTransfer.dropEffect = 'none';
  };
  for (const type of ['dragover', 'drop']) {
    addEventListener(type, () => addEventListener(type, unlessTaken, {once: true}), true);
  }
})();)JS";

void PageDrag::drag(const host::FileDrag& drag) {
  switch (drag.step) {
    case host::DragStep::enter:
    case host::DragStep::over:
      if (inPage_) {
        dispatch({"dragOver", drag.point, {}});
      } else {
        dispatch({"dragEnter", drag.point, drag.paths});
        inPage_ = true;
      }
      return;
    case host::DragStep::drop:
      if (!inPage_) dispatch({"dragEnter", drag.point, drag.paths});
      dispatch({"drop", drag.point, drag.paths});
      inPage_ = false;
      return;
    case host::DragStep::leave:
      if (!inPage_) return;
      inPage_ = false;
      dispatch({"dragOver", kOffThePage, {}});
      dispatch({"dragCancel", kOffThePage, {}});
      return;
  }
}

void PageDrag::forget() {
  inPage_ = false;
  answerAwaited_ = false;
  waiting_.clear();
}

void PageDrag::dispatch(Event event) {
  if (event.type == "dragOver" && !waiting_.empty() && waiting_.back().type == "dragOver") {
    waiting_.back() = std::move(event);
  } else {
    waiting_.push_back(std::move(event));
  }
  sendNext();
}

void PageDrag::sendNext() {
  if (answerAwaited_ || waiting_.empty()) return;
  Event event = std::move(waiting_.front());
  waiting_.pop_front();
  json data = {{"items", json::array()}, {"dragOperationsMask", kCopyOperation}};
  if (!event.files.empty()) data["files"] = std::move(event.files);
  answerAwaited_ = true;
  send_("Input.dispatchDragEvent",
        {{"type", event.type}, {"x", event.at.x}, {"y", event.at.y}, {"data", std::move(data)}},
        [this] {
          answerAwaited_ = false;
          sendNext();
        });
}

}  // namespace qv::browser_plugin
