#pragma once

#include <Qt>
#include <optional>

#include "desktop/common/pointer_translator.h"
#include "toolkit/ui/window_host.h"

class QEvent;
class QKeyEvent;

namespace qv::desktop {

// The pointer input a Qt event describes; none for events that are not pointer input and
// for mouse events that Qt made up from touch (the touch events themselves are used).
std::optional<PointerInput> describePointerEvent(const QEvent& event);

// The toolkit's form of a key event; none for the releases of auto-repeat.
std::optional<ui::KeyEvent> toKeyEvent(const QKeyEvent& event);

int toolkitButtons(Qt::MouseButtons buttons);
// The toolkit's modifier bits (ui::k*Modifier).
int toolkitModifiers(Qt::KeyboardModifiers modifiers);

}  // namespace qv::desktop
