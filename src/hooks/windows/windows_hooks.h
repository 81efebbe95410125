#pragma once

// What the test flavour adds around the Windows program's production pieces, so that scripts
// can watch the whole program. The program links one of two libraries: the release flavour's
// adds nothing and reads no environment.

#include <memory>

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
};

}  // namespace qv::hooks
