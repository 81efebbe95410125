#pragma once

// What the test flavour adds around the Windows program's production pieces, so that scripts
// can watch the whole program. The program links one of two libraries: the release flavour's
// adds nothing and reads no environment.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace qv::browser_plugin::webview2 {
class CompositionHost;
}
namespace qv::ui {
class UiRuntime;
}
namespace qv::graphics {
struct DisplayList;
}

namespace qv::hooks {

class WindowsHooks {
 public:
  static std::unique_ptr<WindowsHooks> make();
  virtual ~WindowsHooks() = default;

  // The shell's root is set; the window shows next (and may present its first frame while
  // it does).
  virtual void beforeShow(ui::UiRuntime& ui) = 0;
  // After each frame the window presented.
  virtual void framePresented(const graphics::DisplayList& frame) = 0;
  // The browser runtime's loader in place of the one beside the program; absent keeps that.
  virtual std::optional<std::wstring> runtimeLoader() = 0;
  // A composition tree for the browser views in place of the window's own; null keeps it.
  virtual std::shared_ptr<browser_plugin::webview2::CompositionHost> composition(HWND window) = 0;
};

}  // namespace qv::hooks
