// The test flavour's hooks: the start-up and shown-text reports whole-program tests read.

#include <windows.h>

#include "hooks/common/startup_reports.h"
#include "hooks/windows/windows_hooks.h"

namespace qv::hooks {
namespace {

class WatchedHooks final : public WindowsHooks {
 public:
  void beforeShow(ui::UiRuntime& ui) override {
    reportFirstFrameIfAsked(ui, [] { PostQuitMessage(0); });
  }
  void framePresented(const graphics::DisplayList& frame) override {
    if (reportTexts_) shownTexts_.framePresented(frame);
  }

 private:
  const bool reportTexts_ = ShownTextsReport::asked();
  ShownTextsReport shownTexts_;
};

}  // namespace

std::unique_ptr<WindowsHooks> WindowsHooks::make() {
  return std::make_unique<WatchedHooks>();
}

}  // namespace qv::hooks
