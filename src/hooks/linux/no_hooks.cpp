// The release flavour's hooks: every piece is the production one.

#include "hooks/linux/linux_hooks.h"

namespace qv::hooks {
namespace {

// Answers each hook with whatever leaves the program as it is: null where the desktop's own piece
// is to be used, an empty body where there is nothing to add.
class NoHooks final : public LinuxHooks {
 public:
  void adjustLaunch(browser_plugin::EngineLaunchOptions&) override {}
  std::unique_ptr<browser_plugin::DevToolsTransport> wrapTransport(
      std::unique_ptr<browser_plugin::DevToolsTransport> transport) override {
    // Null has no such meaning here, so the caller gets its own transport back, unwrapped.
    return transport;
  }
  browser_plugin::ExternalOpener* opener() override { return nullptr; }
  browser_plugin::FileChooser* fileChooser() override { return nullptr; }
  std::unique_ptr<platform::ConnectivitySource> replaceConnectivity(
      platform::ConnectivitySource&) override {
    return nullptr;
  }
  void beforeShow(ui::UiRuntime&) override {}
  std::unique_ptr<WindowWatch> afterShow(desktop::QtWindowHost&) override { return nullptr; }
};

}  // namespace

std::unique_ptr<LinuxHooks> LinuxHooks::make() {
  return std::make_unique<NoHooks>();
}

}  // namespace qv::hooks
