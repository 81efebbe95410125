#include "view_window.h"

#include <algorithm>
#include <cstdio>

namespace qv::standin {
namespace {

constexpr wchar_t kClassName[] = L"QvStandInView";

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Puts the colour on screen at once: a layered window's picture is given to the system
// whole, with no WM_PAINT, which a busy thread's queue may hold back.
bool fill(HWND window, const RECT& screen, std::uint32_t rgb, BYTE alpha) {
  const int width = screen.right - screen.left;
  const int height = screen.bottom - screen.top;
  if (width <= 0 || height <= 0) return true;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screenDc = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screenDc);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool done = false;
  if (bitmap && bits) {
    auto* pixels = static_cast<std::uint32_t*>(bits);
    const std::uint32_t opaque = 0xff000000u | (rgb & 0xffffffu);
    std::fill(pixels, pixels + static_cast<std::size_t>(width) * height, opaque);
    HGDIOBJ old = SelectObject(dc, bitmap);
    POINT at{screen.left, screen.top};
    SIZE size{width, height};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    done = UpdateLayeredWindow(window, screenDc, &at, &size, dc, &origin, 0, &blend, ULW_ALPHA) !=
           FALSE;
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screenDc);
  return done;
}

HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&viewProc), &module);
  return module;
}

void registerClass() {
  static const bool registered = [] {
    WNDCLASSW type{};
    type.lpfnWndProc = viewProc;
    type.hInstance = thisModule();
    type.lpszClassName = kClassName;
    type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    return RegisterClassW(&type) != 0;
  }();
  (void)registered;
}

}  // namespace

ViewWindow::~ViewWindow() {
  destroy();
}

std::string ViewWindow::show(RECT place, bool shown, std::uint32_t rgb) {
  if (!IsWindow(parent_)) return {};
  if (!window_) {
    registerClass();
    // A window of its own above the parent, not a child: a child would be drawn over by the
    // parent's Direct3D presentation (the real runtime composes instead). Disabled and never
    // active: input goes to the parent, as with the real runtime's visual.
    window_ = CreateWindowExW(
        WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kClassName, L"",
        WS_POPUP | WS_DISABLED, 0, 0, 0, 0, parent_, nullptr, thisModule(), nullptr);
    if (!window_) return "paint failed: no window";
    screen_ = RECT{-1, -1, -1, -1};
  }
  // The parent's client coordinates on the screen: the parent may have moved.
  RECT screen = place;
  MapWindowPoints(parent_, HWND_DESKTOP, reinterpret_cast<POINT*>(&screen), 2);
  const bool moved = !EqualRect(&screen, &screen_);
  if (!moved && shown == shown_ && rgb == rgb_) return {};
  const bool changed = !EqualRect(&place, &place_) || shown != shown_ || rgb != rgb_;
  screen_ = screen;
  place_ = place;
  shown_ = shown;
  rgb_ = rgb;
  wchar_t title[8];
  std::swprintf(title, 8, L"#%06x", static_cast<unsigned>(rgb));
  SetWindowTextW(window_, title);
  // Hidden as a clear picture too: hiding alone may reach the screen late under a busy thread.
  if (!fill(window_, screen, rgb, shown ? 255 : 0)) return "paint failed: the picture was refused";
  SetWindowPos(window_, HWND_TOP, screen.left, screen.top, screen.right - screen.left,
               screen.bottom - screen.top,
               SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  // Following the parent is no news for the log.
  if (!changed) return {};
  char line[96];
  std::snprintf(line, sizeof line, "paint %06x %ld %ld %ld %ld %s", static_cast<unsigned>(rgb),
                place.left, place.top, place.right - place.left, place.bottom - place.top,
                shown ? "shown" : "hidden");
  return line;
}

void ViewWindow::destroy() {
  if (window_ && IsWindow(window_)) {
    fill(window_, screen_, rgb_, 0);
    DestroyWindow(window_);
  }
  window_ = nullptr;
}

}  // namespace qv::standin
