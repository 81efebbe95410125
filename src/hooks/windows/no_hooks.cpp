// The release flavour's hooks: nothing watches the program.

#include "hooks/windows/windows_hooks.h"

namespace qv::hooks {
namespace {

class NoHooks final : public WindowsHooks {
 public:
  void beforeShow(ui::UiRuntime&) override {}
  void framePresented(const graphics::DisplayList&) override {}
  // Absent here and null below are ordinary answers, not failures: WatchedHooks gives the same two
  // when QV_WEBVIEW2_LOADER is unset.
  std::optional<std::wstring> runtimeLoader() override { return std::nullopt; }
  std::shared_ptr<browser_plugin::webview2::CompositionHost> composition(HWND) override {
    return nullptr;
  }
};

}  // namespace

// The test flavour defines this same function, so linking both flavours would clash.
std::unique_ptr<WindowsHooks> WindowsHooks::make() {
  return std::make_unique<NoHooks>();
}

}  // namespace qv::hooks
