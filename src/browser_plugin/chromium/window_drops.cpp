/*
 * Turns one drag over the window into the steps DragRouting gives for each view, and accepts when
 * a view takes its step.
 */
#include "browser_plugin/chromium/window_drops.h"

namespace qv::browser_plugin {

host::DropAnswer WindowDrops::drag(const host::FileDrag& drag) {
  const auto spot = drag.step == DragStep::leave ? std::nullopt : spotAt_(drag.point);
  const auto view = spot ? std::optional(spot->textureId) : std::nullopt;
  host::DropAnswer answer = host::DropAnswer::refused;
  for (const DragRouting::Send& send : routing_.route(drag.step, view)) {
    if (send.step == DragStep::leave) {
      views_.fileDrag(send.view, {DragStep::leave, {}, {}});
      continue;
    }
    // Reads spot unchecked: route() must give steps other than leave only when a view was passed
    // in.
    if (views_.fileDrag(send.view, {send.step, spot->point, drag.paths}) ==
        host::DropAnswer::refused) {
      routing_.forget(send.view);
      continue;
    }
    answer = host::DropAnswer::accepted;
  }
  return answer;
}

}  // namespace qv::browser_plugin
