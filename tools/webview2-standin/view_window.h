#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace qv::standin {

// Where a browser "paints": a window owned by the controller's parent, over the parent's
// client area where the view is, filled with one colour. Its title is that colour as
// #rrggbb, for tests to read back.
class ViewWindow {
 public:
  explicit ViewWindow(HWND parent) : parent_(parent) {}
  ~ViewWindow();
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  // Answers a line for the log when anything changed, else an empty one.
  std::string show(RECT place, bool shown, std::uint32_t rgb);
  void destroy();

 private:
  HWND parent_;
  HWND window_ = nullptr;
  RECT place_{};   // in the parent's client area
  RECT screen_{};  // on the screen
  bool shown_ = false;
  std::uint32_t rgb_ = 0;
};

}  // namespace qv::standin
