#include "browser_plugin/common/drag_routing.h"

namespace qv::browser_plugin {

std::vector<DragRouting::Send> DragRouting::route(DragStep step, std::optional<std::int64_t> view) {
  std::vector<Send> sends;
  const bool sameView = view && view == current_;
  // A view the drag is no longer over hears it leave, whatever the step.
  if (current_ && (step == DragStep::leave || !sameView)) {
    sends.push_back({*current_, DragStep::leave});
    current_.reset();
  }
  if (step == DragStep::leave || !view) return sends;
  if (!sameView) sends.push_back({*view, DragStep::enter});
  if (step == DragStep::over && sameView) sends.push_back({*view, DragStep::over});
  if (step == DragStep::drop) {
    sends.push_back({*view, DragStep::drop});
    current_.reset();  // the drag is over
    return sends;
  }
  current_ = view;
  return sends;
}

void DragRouting::forget(std::int64_t view) {
  if (current_ == view) current_.reset();
}

}  // namespace qv::browser_plugin
