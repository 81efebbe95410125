#pragma once

// The reports that start-up figures and whole-program tests read from the program's standard
// output, on every system.

#include <functional>
#include <string>

namespace qv::ui {
class UiRuntime;
}
namespace qv::graphics {
struct DisplayList;
}

namespace qv::hooks {

// Prints "NAME-realtime-ns: N", the wall clock now, for scripts that time the program from
// outside.
void printRealtimeLine(const char* name);

// With QV_EXIT_AFTER_FIRST_FRAME set: prints "first-frame-realtime-ns: N" (wall clock) once
// the first frame has been presented, then calls quit. With QV_PRINT_FIRST_FRAME set: prints
// the same line and stays.
void reportFirstFrameIfAsked(ui::UiRuntime& ui, std::function<void()> quit);

// With QV_PRINT_SHOWN_TEXTS set, the entry calls this after each presented frame: it prints
// "shown-texts: A | B" whenever the texts on screen differ from the last line printed.
class ShownTextsReport {
 public:
  static bool asked();
  void framePresented(const graphics::DisplayList& frame);

 private:
  bool printed_ = false;
  std::string last_;
};

}  // namespace qv::hooks
