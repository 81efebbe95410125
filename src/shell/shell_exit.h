#pragma once

#include "toolkit/runtime/event_loop.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::shell {

// Ends the shell's tree while the browser plugin and the channels still exist: removing the
// host sends "dispose", and the loop delivers it before main lets those objects go.
void endShell(ui::UiRuntime& ui, runtime::EventLoop& loop);

}  // namespace qv::shell
