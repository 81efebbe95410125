// The test flavour's hooks: the start-up and shown-text reports whole-program tests read, and
// the stand-in browser runtime with its composition tree when a test names one
// (QV_WEBVIEW2_LOADER: the stand-in's path).

#include <windows.h>

#include <cstdlib>

#include "desktop/common/texture_placements.h"
#include "hooks/common/startup_reports.h"
#include "hooks/windows/standin_composition.h"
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
    if (reportPage_ && !pageShown_ && showsAView(frame)) {
      pageShown_ = true;
      printRealtimeLine("page-shown");
    }
  }
  std::optional<std::wstring> runtimeLoader() override {
    const wchar_t* path = _wgetenv(L"QV_WEBVIEW2_LOADER");
    if (path == nullptr || *path == L'\0') return std::nullopt;
    return std::wstring(path);
  }
  // The stand-in runtime places its page by the stand-in tree; the system's tree under Wine
  // composes nothing.
  std::shared_ptr<browser_plugin::webview2::CompositionHost> composition(HWND window) override {
    if (!runtimeLoader()) return nullptr;
    return std::make_shared<StandInComposition>(window);
  }

 private:
  // A frame that paints a browser view with nothing over it: the page is on screen.
  static bool showsAView(const graphics::DisplayList& frame) {
    for (const auto& placement : desktop::texturePlacements(frame)) {
      if (placement.cover == desktop::TextureCover::uncovered) return true;
    }
    return false;
  }

  const bool reportTexts_ = ShownTextsReport::asked();
  // With QV_PRINT_PAGE_SHOWN set: "page-shown-realtime-ns: N" after the first such frame.
  const bool reportPage_ = std::getenv("QV_PRINT_PAGE_SHOWN") != nullptr;
  bool pageShown_ = false;
  ShownTextsReport shownTexts_;
};

}  // namespace

std::unique_ptr<WindowsHooks> WindowsHooks::make() {
  return std::make_unique<WatchedHooks>();
}

}  // namespace qv::hooks
