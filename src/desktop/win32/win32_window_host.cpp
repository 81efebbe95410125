#include "desktop/win32/win32_window_host.h"

#include <imm.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "desktop/win32/win32_cursors.h"
#include "desktop/win32/win32_dpi.h"
#include "platform/windows/wide_text.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/log.h"

namespace qv::desktop {
namespace {

constexpr wchar_t kClassName[] = L"QuorvaneWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;
// A touchpad scroll has no phases here: it counts as ended after this long without a wheel.
constexpr UINT_PTR kScrollIdleTimer = 1;
constexpr UINT kScrollIdleMs = 150;

void registerClass(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw Error("the window class was refused (error " + std::to_string(GetLastError()) + ")");
  }
}

// The outer size of a window whose client area has the given device pixels.
SIZE outerSize(SIZE client, UINT dpi) {
  RECT r{0, 0, client.cx, client.cy};
  AdjustWindowRectExForDpi(&r, kStyle, FALSE, kExStyle, dpi);
  return {r.right - r.left, r.bottom - r.top};
}

int keyModifiers() {
  auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
  int m = 0;
  if (held(VK_SHIFT)) m |= ui::kShiftModifier;
  if (held(VK_CONTROL)) m |= ui::kControlModifier;
  if (held(VK_MENU)) m |= ui::kAltModifier;
  if (held(VK_LWIN) || held(VK_RWIN)) m |= ui::kMetaModifier;
  return m;
}

std::wstring compositionString(HIMC context, DWORD which) {
  const LONG bytes = ImmGetCompositionStringW(context, which, nullptr, 0);
  if (bytes <= 0) return {};
  std::wstring text(static_cast<std::size_t>(bytes) / sizeof(wchar_t), L'\0');
  const LONG got = ImmGetCompositionStringW(context, which, text.data(), bytes);
  if (got < 0) return {};
  text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(got) / sizeof(wchar_t)));
  return text;
}

}  // namespace

Win32WindowHost::Win32WindowHost(Win32EventLoop& loop, graphics::TextMeasurer& measurer)
    : loop_(loop),
      measurer_(measurer),
      textures_(loop, [this] { requestFrame(); }),
      self_(std::make_shared<Win32WindowHost*>(this)) {
  // A window filling the monitor for a page goes back on Escape, wherever the keyboard is.
  keys_.setEscapeHandler([this] {
    if (fill() != host::WindowFill::fullScreen) return false;
    setFill(host::WindowFill::windowed);
    if (fillLeft_) fillLeft_();
    return true;
  });
  HINSTANCE instance = GetModuleHandleW(nullptr);
  registerClass(instance, &windowProc);
  // Windows made on this thread from here on get the monitor's own DPI and WM_DPICHANGED.
  SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  window_ = CreateWindowExW(kExStyle, kClassName, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  if (window_ == nullptr) {
    throw Error("the window was refused (error " + std::to_string(GetLastError()) + ")");
  }
  dpi_ = std::max<UINT>(GetDpiForWindow(window_), 1);
  const double scale = scaleForDpi(dpi_).value_or(1);
  const SIZE outer = outerSize(devicePixels(kInitialWindowSize, scale), dpi_);
  SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Input methods compose only for a claimed route; the toolkit takes plain characters.
  ImmAssociateContextEx(window_, nullptr, 0);
  // A reader's action runs in a task of its own: Invoke must return at once, and the reader's
  // call may come while the toolkit is busy.
  automation_ = std::make_unique<SemanticsAutomation>(
      window_, [this, weak = std::weak_ptr<Win32WindowHost*>(self_)](std::int64_t id,
                                                                     ui::SemanticsAction action) {
        loop_.post([weak, id, action] {
          auto self = weak.lock();
          if (self && (*self)->client_) (*self)->client_->performSemanticsAction(id, action);
        });
      });
}

Win32WindowHost::~Win32WindowHost() {
  setDropTarget(nullptr);
  // Providers a client still holds fail from here on, and UI Automation lets go of the
  // window's, as its documentation asks of a window that goes.
  automation_.reset();
  uia::Core::get().returnRawElementProvider(window_, 0, 0, nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

LRESULT CALLBACK Win32WindowHost::windowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    // Scale the frame and title bar with the monitor too.
    EnableNonClientDpiScaling(window);
  }
  auto* host = reinterpret_cast<Win32WindowHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Before the constructor has stored the window, messages are the system's own business.
  if (host == nullptr || host->window_ != window) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  try {
    return host->handleMessage(message, wParam, lParam);
  } catch (...) {
    host->loop_.fail(std::current_exception());
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

void Win32WindowHost::setPainter(std::unique_ptr<WindowPainter> painter) {
  painter_ = std::move(painter);
  needsFrame_ = true;
}

void Win32WindowHost::setClient(ui::WindowClient& client) {
  client_ = &client;
  keys_.setClient(client);
  metrics_.reset();
  syncMetrics();
  if (assistive_ == ui::AssistiveClients::listening) client.setAssistiveClients(assistive_);
}

void Win32WindowHost::show() {
  ShowWindow(window_, openMaximised_ ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  UpdateWindow(window_);
}

void Win32WindowHost::place(const WindowPlacement& placement) {
  std::vector<ScreenArea> screens;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (GetMonitorInfoW(monitor, &info)) {
          const RECT& r = info.rcWork;
          reinterpret_cast<std::vector<ScreenArea>*>(data)->push_back(
              {r.left, r.top, r.right - r.left, r.bottom - r.top});
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&screens));
  const SIZE minimum =
      outerSize(devicePixels(kMinimumWindowSize, scaleForDpi(dpi_).value_or(1)), dpi_);
  const auto placed = placeOnScreens(
      placement, screens, {static_cast<double>(minimum.cx), static_cast<double>(minimum.cy)});
  if (!placed) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  if (!GetWindowPlacement(window_, &wp)) return;
  wp.rcNormalPosition = {placed->x, placed->y, placed->x + placed->width,
                         placed->y + placed->height};
  wp.showCmd = SW_HIDE;  // shown by show()
  SetWindowPlacement(window_, &wp);
  openMaximised_ = placed->maximised;
}

WindowPlacement Win32WindowHost::placement() const {
  if (closedAt_) return *closedAt_;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  GetWindowPlacement(window_, &wp);
  // While it fills the monitor, the window to remember is the one it will come back to.
  if (fill_) wp = fill_->placement;
  const RECT& r = wp.rcNormalPosition;
  const bool maximised =
      fill_ ? wp.showCmd == SW_SHOWMAXIMIZED
            : IsZoomed(window_) || (IsIconic(window_) && (wp.flags & WPF_RESTORETOMAXIMIZED));
  return {r.left, r.top, r.right - r.left, r.bottom - r.top, maximised};
}

int Win32WindowHost::heldModifiers() const {
  int held = 0;
  if (GetKeyState(VK_SHIFT) < 0) held |= ui::kShiftModifier;
  if (GetKeyState(VK_CONTROL) < 0) held |= ui::kControlModifier;
  if (GetKeyState(VK_MENU) < 0) held |= ui::kAltModifier;
  if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) held |= ui::kMetaModifier;
  return held;
}

void Win32WindowHost::setFill(host::WindowFill fill) {
  if (fill == this->fill()) return;
  if (fill == host::WindowFill::fullScreen) {
    Windowed windowed;
    windowed.style = GetWindowLongPtrW(window_, GWL_STYLE);
    windowed.placement.length = sizeof(windowed.placement);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetWindowPlacement(window_, &windowed.placement) ||
        !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return;
    }
    if (IsZoomed(window_)) windowed.placement.showCmd = SW_SHOWMAXIMIZED;
    fill_ = windowed;
    // Not maximised while it fills: maximising again on the way back sizes it anew.
    SetWindowLongPtrW(window_, GWL_STYLE, windowed.style & ~(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE));
    // The whole monitor, not its work area: above the taskbar.
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    return;
  }
  const Windowed windowed = *std::exchange(fill_, std::nullopt);
  // The frame first, then the placement: a maximised window is maximised with its frame.
  SetWindowLongPtrW(window_, GWL_STYLE, windowed.style & ~WS_MAXIMIZE);
  SetWindowPlacement(window_, &windowed.placement);
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

bool Win32WindowHost::canDraw() const {
  return IsWindowVisible(window_) && !IsIconic(window_);
}

void Win32WindowHost::requestFrame() {
  if (!pacer_.request()) return;
  scheduleDraw(runtime::Duration::zero());
}

void Win32WindowHost::scheduleDraw(runtime::Duration after) {
  // A paint message draws what is pending by itself.
  if (drawScheduled_ || !canDraw()) return;
  drawScheduled_ = true;
  auto tick = [weak = std::weak_ptr<Win32WindowHost*>(self_)] {
    if (auto self = weak.lock()) (*self)->drawTick();
  };
  if (after > runtime::Duration::zero()) {
    loop_.postDelayed(after, std::move(tick));
  } else {
    loop_.post(std::move(tick));
  }
}

void Win32WindowHost::drawTick() {
  drawScheduled_ = false;
  if (!pacer_.pending()) return;
  // Measured when the task runs: a frame requested while drawing waits for its schedule.
  const runtime::Duration wait = pacer_.wait(loop_.now());
  if (wait > runtime::Duration::zero()) {
    scheduleDraw(wait);
    return;
  }
  drawNow();
}

void Win32WindowHost::drawNow() {
  if (!pacer_.beginDraw()) return;
  if (client_ != nullptr && canDraw()) client_->drawFrame();
  pacer_.endDraw();
}

bool Win32WindowHost::syncMetrics() {
  if (client_ == nullptr) return false;
  RECT client{};
  GetClientRect(window_, &client);
  const double scale = scaleForDpi(dpi_).value_or(1);
  const graphics::Size size = logicalSize({client.right, client.bottom}, scale);
  if (metrics_ && metrics_->first == size && metrics_->second == scale) return false;
  metrics_ = {size, scale};
  client_->setWindowMetrics(size, scale, graphics::Insets{});
  return true;
}

MessageContext Win32WindowHost::context() const {
  MessageContext c;
  c.window = window_;
  c.scale = scaleForDpi(dpi_).value_or(1);
  ClientToScreen(window_, &c.clientOrigin);
  return c;
}

void Win32WindowHost::present(const graphics::DisplayList& frame) {
  if (!canDraw()) return;
  if (painter_) {
    try {
      painter_->paint(frame, window_);
    } catch (...) {
      textures_.paintEnded();
      throw;
    }
    textures_.paintEnded();
  }
  pacer_.presented(loop_.now());
  lastFrame_ = frame;
  needsFrame_ = false;
  ++presented_;
  if (presentObserver_) presentObserver_(frame);
}

void Win32WindowHost::translate(const PointerInput& input) {
  Translation t = translator_.translate(input);
  if (translator_.awaitingScrollIdle()) {
    SetTimer(window_, kScrollIdleTimer, kScrollIdleMs, nullptr);
  } else {
    KillTimer(window_, kScrollIdleTimer);
  }
  if (client_ == nullptr) return;
  for (const ui::PointerEvent& event : t.events) client_->dispatchPointer(event);
  if (t.backRequested) client_->requestBack();
}

bool Win32WindowHost::pointerMessage(UINT message, WPARAM wParam) {
  const UINT32 id = GET_POINTERID_WPARAM(wParam);
  POINTER_INPUT_TYPE type = PT_POINTER;
  if (!GetPointerType(id, &type)) return false;
  PointerSample s;
  s.message = message;
  s.id = id;
  if (type == PT_TOUCH) {
    POINTER_TOUCH_INFO info{};
    if (!GetPointerTouchInfo(id, &info)) return false;
    s.source = PointerSource::touch;
    s.flags = info.pointerInfo.pointerFlags;
    s.screen = info.pointerInfo.ptPixelLocation;
    if (info.touchMask & TOUCH_MASK_PRESSURE) s.pressure = info.pressure / 1024.0;
    if (info.touchMask & TOUCH_MASK_CONTACTAREA) {
      s.contactSize = std::max(info.rcContact.right - info.rcContact.left,
                               info.rcContact.bottom - info.rcContact.top);
    }
  } else if (type == PT_PEN) {
    POINTER_PEN_INFO info{};
    if (!GetPointerPenInfo(id, &info)) return false;
    s.source = PointerSource::pen;
    s.flags = info.pointerInfo.pointerFlags;
    s.screen = info.pointerInfo.ptPixelLocation;
    s.penFlags = info.penFlags;
    if (info.penMask & PEN_MASK_PRESSURE) s.pressure = info.pressure / 1024.0;
  } else {
    return false;  // the mouse and touchpad arrive as mouse messages
  }
  const auto input = describePointerSample(s, context());
  if (!input) return false;
  translate(*input);
  return true;
}

void Win32WindowHost::imeComposition(LPARAM changes) {
  HIMC context = ImmGetContext(window_);
  if (context == nullptr) return;
  if (changes & GCS_RESULTSTR)
    keys_.commitText(
        platform::windows_platform::utf8FromWide(compositionString(context, GCS_RESULTSTR)));
  if (changes & GCS_COMPSTR) {
    const std::wstring text = compositionString(context, GCS_COMPSTR);
    int cursor = static_cast<int>(text.size());
    if (changes & GCS_CURSORPOS) {
      const LONG at = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
      if (at >= 0 && at <= cursor) cursor = static_cast<int>(at);
    }
    keys_.composition({platform::windows_platform::utf8FromWide(text), cursor});
  }
  ImmReleaseContext(window_, context);
}

LRESULT Win32WindowHost::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      if (keyboardFocusListener_) keyboardFocusListener_();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window_, &ps);
      EndPaint(window_, &ps);
      if (syncMetrics()) needsFrame_ = true;
      if (pacer_.pending() || needsFrame_ || !lastFrame_) {
        drawNow();
      } else if (painter_ && !pacer_.drawing()) {
        painter_->paint(*lastFrame_, window_);
        textures_.paintEnded();
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // every frame covers the whole window
    case WM_SIZE: {
      needsFrame_ = true;
      syncMetrics();
      if (wParam != SIZE_MINIMIZED) InvalidateRect(window_, nullptr, FALSE);
      const auto shown =
          wParam == SIZE_MINIMIZED ? host::WindowShown::minimised : host::WindowShown::shown;
      if (shown != std::exchange(shown_, shown) && showingListener_) showingListener_(shown);
      return 0;
    }
    case WM_MOVE:
      if (moveListener_) moveListener_();
      return 0;
    case WM_DPICHANGED:
      if (auto change = describeDpiChanged(wParam, lParam)) dpiChanged(*change);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (info == nullptr) return 0;
      const SIZE outer =
          outerSize(devicePixels(kMinimumWindowSize, scaleForDpi(dpi_).value_or(1)), dpi_);
      info->ptMinTrackSize = {outer.cx, outer.cy};
      return 0;
    }
    case WM_CLOSE:
      leave();
      return 0;
    case WM_GETOBJECT:
      // Asked for while the window is being made, before its tree exists: the system answers.
      if (!automation_) break;
      if (const LRESULT answer = answerAutomation(wParam, lParam)) return answer;
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        applyCursor();
        return TRUE;
      }
      break;
    case WM_TIMER:
      if (wParam == kScrollIdleTimer) {
        KillTimer(window_, kScrollIdleTimer);
        translate(PointerInput::of(InputKind::scrollIdle));
        return 0;
      }
      break;
    case WM_POINTERDOWN:
    case WM_POINTERUPDATE:
    case WM_POINTERUP:
    case WM_POINTERCAPTURECHANGED:
      if (pointerMessage(message, wParam)) return 0;
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (auto key = describeKeyMessage({message, wParam, lParam}, keyModifiers())) {
        keys_.key(key->event);
      }
      // Alt+F4 still closes and Alt+Space opens the window menu; Alt alone must not put the
      // window in menu mode, which would swallow the next key.
      if ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) &&
          (wParam == VK_F4 || wParam == VK_SPACE)) {
        break;
      }
      return 0;
    case WM_CHAR:
      if (auto text = characters_.feed(wParam)) keys_.commitText(*text);
      return 0;
    case WM_SYSCHAR:
      if (wParam == L' ') break;  // the window menu
      return 0;                   // no menu to look for a mnemonic in, and no beep
    case WM_IME_STARTCOMPOSITION:
      if (!keys_.claimed()) break;
      return 0;  // the page shows the composition itself
    case WM_IME_COMPOSITION:
      if (!keys_.claimed()) break;
      imeComposition(lParam);
      return 0;
    case WM_IME_ENDCOMPOSITION:
      if (!keys_.claimed()) break;
      keys_.composition({});
      return 0;
    default:
      if (message == bringToFrontMessage()) {
        bringToFront();
        return 0;
      }
      break;
  }
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL &&
      message != WM_MOUSEHWHEEL && isPromotedFromTouchOrPen(GetMessageExtraInfo())) {
    return 0;  // its WM_POINTER messages were used
  }
  if (message == WM_CAPTURECHANGED) {
    // Only a capture taken away from a press is a loss; not the one we let go ourselves.
    if (!mouseCaptured_ || reinterpret_cast<HWND>(lParam) == window_) {
      return DefWindowProcW(window_, message, wParam, lParam);
    }
    mouseCaptured_ = false;
  }
  if (auto input = describeMouseMessage({message, wParam, lParam}, context())) {
    if (message == WM_MOUSEMOVE && !trackingLeave_) {
      TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
      trackingLeave_ = TrackMouseEvent(&track) != 0;
    }
    if (message == WM_MOUSELEAVE) {
      trackingLeave_ = false;
      if (pointerLeft_) pointerLeft_();
    }
    translate(*input);
    // The press goes on outside the window until its last button is let go.
    if (input->kind == InputKind::mousePress && !mouseCaptured_) {
      mouseCaptured_ = true;
      SetCapture(window_);
    }
    if (input->kind == InputKind::mouseRelease && input->buttons == 0 && mouseCaptured_) {
      mouseCaptured_ = false;
      ReleaseCapture();
    }
    // Focus and capture changes are the system's too.
    if (message != WM_KILLFOCUS && message != WM_CAPTURECHANGED && message != WM_CANCELMODE) {
      return 0;
    }
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32WindowHost::dpiChanged(const DpiChange& change) {
  dpi_ = change.dpi;
  const RECT& r = change.suggested;
  SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  needsFrame_ = true;
  syncMetrics();
  InvalidateRect(window_, nullptr, FALSE);
}

LRESULT Win32WindowHost::answerAutomation(WPARAM wParam, LPARAM lParam) {
  // Unfiltered, as UI Automation's documentation asks: it answers the object ids it serves
  // (its own root, and the client object for older readers through its bridge) and leaves
  // the rest to the system.
  const LRESULT answer =
      uia::Core::get().returnRawElementProvider(window_, wParam, lParam, automation_->root().get());
  if (answer != 0 && assistive_ == ui::AssistiveClients::none) {
    assistive_ = ui::AssistiveClients::listening;
    if (client_) client_->setAssistiveClients(assistive_);
  }
  return answer;
}

void Win32WindowHost::updateSemantics(const ui::SemanticsUpdate& update) {
  automation_->update(update);
}

void Win32WindowHost::setCursor(graphics::MouseCursor cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  refreshCursor();
}

void Win32WindowHost::refreshCursor() {
  POINT at{};
  GetCursorPos(&at);
  if (WindowFromPoint(at) == window_) applyCursor();
}

void Win32WindowHost::setDropTarget(IDropTarget* target) {
  if (dropTarget_) RevokeDragDrop(window_);
  dropTarget_ = false;
  if (target == nullptr) return;
  if (const HRESULT registered = RegisterDragDrop(window_, target); FAILED(registered)) {
    // The window works on without drops from other programs.
    runtime::log("the window takes no drags from other programs: error ",
                 static_cast<unsigned long>(registered));
    return;
  }
  dropTarget_ = true;
}

void Win32WindowHost::applyCursor() {
  if (viewCursor_) {
    POINT at{};
    if (GetCursorPos(&at) && ScreenToClient(window_, &at)) {
      if (HCURSOR drawn = viewCursor_(at)) {
        SetCursor(drawn);
        return;
      }
    }
  }
  const LPCWSTR resource = cursorResource(systemCursor(cursor_));
  SetCursor(resource == nullptr ? nullptr : LoadCursorW(nullptr, resource));
}

void Win32WindowHost::handlePlatformRequest(const ui::PlatformRequest& request) {
  if (const auto* title = std::get_if<ui::SetApplicationTitle>(&request)) {
    SetWindowTextW(window_, platform::windows_platform::wideFromUtf8(title->title).c_str());
  }
  // A desktop window is closed by its close button, the window manager or a quit signal,
  // never by a back press with nothing left to go back to: leaving is not asked of it. The
  // system UI mode and overlay style concern system bars, which a desktop window lacks.
}

UINT Win32WindowHost::bringToFrontMessage() {
  static const UINT message = RegisterWindowMessageW(L"Quorvane.BringToFront");
  return message;
}

void Win32WindowHost::bringToFront() {
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
  runtime::logLine("another start brought the window to the front");
}

bool Win32WindowHost::askRunningWindowToFront(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The running program may own the profile and not show its window yet.
  for (;;) {
    if (HWND running = FindWindowW(kClassName, nullptr)) {
      DWORD process = 0;
      GetWindowThreadProcessId(running, &process);
      // This start was the user's own: it may hand the foreground on.
      AllowSetForegroundWindow(process);
      return PostMessageW(running, bringToFrontMessage(), 0, 0) != 0;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(50);
  }
}

void Win32WindowHost::leave() {
  // Hidden, the window no longer says whether it was maximised.
  if (!closedAt_) closedAt_ = placement();
  ShowWindow(window_, SW_HIDE);
  loop_.quit(0);
}

void Win32WindowHost::claim(host::KeyboardSink& sink) {
  keys_.setSink(&sink);
  ImmAssociateContextEx(window_, nullptr, IACE_DEFAULT);
}

void Win32WindowHost::release() {
  keys_.setSink(nullptr);
  if (HIMC context = ImmGetContext(window_)) {
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(window_, context);
  }
  ImmAssociateContextEx(window_, nullptr, 0);
}

}  // namespace qv::desktop
