#pragma once

#include <optional>

#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// What becomes of a page's dialog.
enum class DialogAdmission {
  show,                 // shown as usual
  showOfferingToBlock,  // shown with the choice to stop the page's dialogs
  answerUnasked,        // the user stopped them: answered without showing
};

// A page that opens dialog after dialog: from a dialog that opens within kWindow of the end of
// the one before, the user is offered to stop the page's dialogs; once the user chose so, the
// page's dialogs are answered unasked until its document changes.
class DialogFloodGuard {
 public:
  static constexpr runtime::Duration kWindow = std::chrono::seconds(3);

  DialogAdmission admit(runtime::TimePoint now) const;
  // A dialog of the page left the screen, answered or not.
  void ended(runtime::TimePoint now) { lastEnded_ = now; }
  // The user chose that the page shows no more dialogs.
  void block() { blocked_ = true; }
  void documentChanged();

 private:
  std::optional<runtime::TimePoint> lastEnded_;
  bool blocked_ = false;
};

}  // namespace qv::browser_plugin
