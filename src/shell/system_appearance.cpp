/*
 * Issues two separate platform requests, one for the display mode and one for the bar styles, and
 * ignores each result explicitly.
 */
#include "shell/system_appearance.h"

#include "toolkit/ui/navigator.h"

namespace qv::shell {

void requestSystemAppearance() {
  ui::sendPlatformRequest(ui::SetSystemUiMode{ui::SystemUiMode::edgeToEdge}).ignore();
  ui::sendPlatformRequest(ui::SetOverlayStyle{graphics::Color{0x00000000}, ui::Brightness::dark,
                                              graphics::Color{0x00000000}, ui::Brightness::dark})
      .ignore();
}

}  // namespace qv::shell
