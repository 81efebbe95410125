/*
 * Judges a page's next dialog by the user's block and the last dialog's end.
 */
#include "browser_plugin/common/dialog_flood_guard.h"

namespace qv::browser_plugin {

DialogAdmission DialogFloodGuard::admit(runtime::TimePoint now) const {
  if (blocked_) return DialogAdmission::answerUnasked;
  // Exactly 3 seconds still counts; an end later than `now` does not.
  if (lastEnded_ && now >= *lastEnded_ && now - *lastEnded_ <= kWindow) {
    return DialogAdmission::showOfferingToBlock;
  }
  return DialogAdmission::show;
}

void DialogFloodGuard::documentChanged() {
  lastEnded_.reset();
  blocked_ = false;
}

}  // namespace qv::browser_plugin
