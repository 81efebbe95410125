/*
 * Removes the tree first, then runs the tasks that removal queued.
 */
#include "shell/shell_exit.h"

namespace qv::shell {

void endShell(ui::UiRuntime& ui, runtime::EventLoop& loop) {
  ui.removeRoot();
  loop.runReadyTasks();
}

}  // namespace qv::shell
