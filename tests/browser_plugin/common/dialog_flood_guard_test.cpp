/*
 * Checks when a page's dialog is shown plainly, shown with an offer to block more, or answered
 * without asking. The guard measures from the last ended() to the next admit(), and block()
 * overrides the clock until the document changes.
 */
#include "browser_plugin/common/dialog_flood_guard.h"

#include <gtest/gtest.h>

namespace qv::browser_plugin {
namespace {

using std::chrono::milliseconds;

TEST(DialogFloodGuard, OffersToBlockADialogSoonAfterTheLastAndStopsThemUntilTheDocumentChanges) {
  const runtime::TimePoint t0{std::chrono::seconds(100)};
  DialogFloodGuard guard;
  EXPECT_EQ(guard.admit(t0), DialogAdmission::show) << "the first dialog";
  guard.ended(t0);
  struct Case {
    runtime::Duration after;
    DialogAdmission admission;
  } cases[] = {
      {milliseconds(0), DialogAdmission::showOfferingToBlock},
      {DialogFloodGuard::kWindow, DialogAdmission::showOfferingToBlock},
      {DialogFloodGuard::kWindow + milliseconds(1), DialogAdmission::show},
      {-milliseconds(1), DialogAdmission::show},  // a clock that went back proves nothing
  };
  // No dialog ends between the cases, so each is measured from the same t0. The window's last
  // millisecond still counts as soon.
  for (const auto& c : cases) {
    EXPECT_EQ(guard.admit(t0 + c.after), c.admission) << c.after.count();
  }
  guard.block();
  EXPECT_EQ(guard.admit(t0 + std::chrono::hours(1)), DialogAdmission::answerUnasked);
  guard.documentChanged();
  EXPECT_EQ(guard.admit(t0 + milliseconds(10)), DialogAdmission::show)
      << "a new document starts afresh";
}

}  // namespace
}  // namespace qv::browser_plugin
