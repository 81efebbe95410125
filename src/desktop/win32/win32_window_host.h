#pragma once

#include <windows.h>
// After windows.h.
#include <oleidl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/common/frame_pacer.h"
#include "desktop/common/keyboard_dispatch.h"
#include "desktop/common/pointer_translator.h"
#include "desktop/common/window_placement.h"
#include "desktop/win32/uia_provider.h"
#include "desktop/win32/win32_dpi.h"
#include "desktop/win32/win32_event_loop.h"
#include "desktop/win32/win32_input.h"
#include "desktop/win32/win32_texture_registry.h"
#include "desktop/win32/window_painter.h"
#include "host/keyboard.h"
#include "host/window_state.h"
#include "toolkit/ui/window_host.h"

namespace qv::desktop {

// The program's one window on Win32: shows the toolkit's frames through a WindowPainter,
// feeds it metrics (per-monitor DPI), pointer and key input, and owns the external
// textures. Closing it leaves the application (the loop's run() returns). UI thread only,
// except textures(), whose publishing is safe from any thread.
class Win32WindowHost final : public ui::WindowHost, public host::KeyboardRoute {
 public:
  // The measurer must measure as the painter draws; borrowed for the host's life. Throws
  // Error when the window system refuses the window.
  Win32WindowHost(Win32EventLoop& loop, graphics::TextMeasurer& measurer);
  ~Win32WindowHost() override;
  Win32WindowHost(const Win32WindowHost&) = delete;
  Win32WindowHost& operator=(const Win32WindowHost&) = delete;

  // Frames draw through the painter from here on; before, they are only counted.
  void setPainter(std::unique_ptr<WindowPainter> painter);
  // The client gets metrics, input and frame calls from here on; borrowed for the host's life.
  void setClient(ui::WindowClient& client);
  // Shows the window at its initial size, or where place() put it; its first paint draws the
  // first frame.
  void show();
  // Before show(): where the window was last time (physical pixels), put on a monitor that
  // exists.
  void place(const WindowPlacement& placement);
  // Where the window is, or was when it closed, to be remembered: its normal area even while
  // maximised, minimised or filling its monitor.
  WindowPlacement placement() const;
  // Fills the window's monitor, without a frame and above the taskbar, for a page in full
  // screen; windowed puts back the frame, size, place and maximised state it had. Escape, when
  // the window has the keyboard, goes back too and tells the listener; one listener, none to
  // remove it.
  void setFill(host::WindowFill fill);
  void setFillLeftListener(std::function<void()> listener) { fillLeft_ = std::move(listener); }
  host::WindowFill fill() const {
    return fill_ ? host::WindowFill::fullScreen : host::WindowFill::windowed;
  }
  // From a later start of the program: asks the running program's window to come to the
  // front (restored if minimised). False when no such window showed within `patience`.
  static bool askRunningWindowToFront(std::chrono::milliseconds patience);

  // ui::WindowHost
  void requestFrame() override;
  void present(const graphics::DisplayList& frame) override;
  graphics::TextMeasurer& textMeasurer() override { return measurer_; }
  void setCursor(graphics::MouseCursor cursor) override;
  void handlePlatformRequest(const ui::PlatformRequest& request) override;
  void updateSemantics(const ui::SemanticsUpdate& update) override;

  // host::KeyboardRoute
  void claim(host::KeyboardSink& sink) override;
  void release() override;
  // The modifier keys held as the thread's input last saw them.
  int heldModifiers() const override;

  Win32TextureRegistry& textures() { return textures_; }
  HWND window() const { return window_; }
  std::uint64_t presentedFrames() const { return presented_; }
  // Called after each presented frame with what it showed; one observer, none to remove it.
  void setPresentObserver(std::function<void(const graphics::DisplayList&)> observer) {
    presentObserver_ = std::move(observer);
  }
  // Asks the window's content to go back, as the mouse's back button does.
  void requestBack() {
    if (client_) client_->requestBack();
  }
  // Called when the window is minimised and when it shows again; one listener, null removes it.
  void setShowingListener(std::function<void(host::WindowShown)> listener) {
    showingListener_ = std::move(listener);
  }
  // Called when the window moves on the screen; one listener, null removes it.
  void setMoveListener(std::function<void()> listener) { moveListener_ = std::move(listener); }
  // Called when the mouse leaves the window; one listener, none to remove it.
  void setPointerLeaveListener(std::function<void()> listener) {
    pointerLeft_ = std::move(listener);
  }
  // Drags of other programs over the window go to this target; null takes none. OLE must
  // be running on this thread (platform::windows_platform::SingleThreadedApartment).
  void setDropTarget(IDropTarget* target);
  // The cursor a view drew itself, shown in place of the window's named cursor where that
  // view is under the pointer: asked with the point of the client area (device pixels),
  // answers null where no view has one. Null removes it.
  void setViewCursorSource(std::function<HCURSOR(POINT client)> source) {
    viewCursor_ = std::move(source);
  }
  // Where the semantics tree finds the automation providers of the views it shows; empty
  // functions find none.
  void setViewAutomation(ViewAutomation views) { automation_->setViewAutomation(std::move(views)); }
  // The window's semantics as UI Automation reads them; WM_GETOBJECT hands out its root.
  SemanticsAutomation& automation() { return *automation_; }
  // A view's cursor changed under a pointer that may not move: show it now.
  void refreshCursor();
  // Called when the window itself takes the keyboard: on activation, and when the program
  // gives it back from a view. One listener; null removes it.
  void setKeyboardFocusListener(std::function<void()> listener) {
    keyboardFocusListener_ = std::move(listener);
  }
  // The message handler itself, for the window procedure and for tests that send made-up
  // messages without a window system delivering them.
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool canDraw() const;
  void scheduleDraw(runtime::Duration after);
  void drawTick();
  void drawNow();
  bool syncMetrics();
  MessageContext context() const;
  void translate(const PointerInput& input);
  bool pointerMessage(UINT message, WPARAM wParam);
  void imeComposition(LPARAM changes);
  void applyCursor();
  LRESULT answerAutomation(WPARAM wParam, LPARAM lParam);
  void dpiChanged(const DpiChange& change);
  void leave();
  static UINT bringToFrontMessage();
  void bringToFront();

  Win32EventLoop& loop_;
  graphics::TextMeasurer& measurer_;
  Win32TextureRegistry textures_;
  std::unique_ptr<WindowPainter> painter_;
  HWND window_ = nullptr;
  UINT dpi_ = 96;
  bool openMaximised_ = false;
  std::optional<WindowPlacement> closedAt_;
  // What filling the monitor replaced, to be put back.
  struct Windowed {
    LONG_PTR style = 0;
    WINDOWPLACEMENT placement{};
  };
  std::optional<Windowed> fill_;
  std::function<void()> fillLeft_;
  ui::WindowClient* client_ = nullptr;
  KeyboardDispatch keys_;
  CharacterDecoder characters_;
  PointerTranslator translator_;
  FramePacer pacer_;
  bool drawScheduled_ = false;
  bool needsFrame_ = true;  // the window shows nothing current
  bool trackingLeave_ = false;
  bool mouseCaptured_ = false;
  graphics::MouseCursor cursor_ = graphics::MouseCursor::basic;
  std::optional<std::pair<graphics::Size, double>> metrics_;
  std::optional<graphics::DisplayList> lastFrame_;
  std::uint64_t presented_ = 0;
  std::function<void(const graphics::DisplayList&)> presentObserver_;
  std::function<void()> keyboardFocusListener_;
  std::function<void(host::WindowShown)> showingListener_;
  std::function<void()> moveListener_;
  std::function<void()> pointerLeft_;
  std::function<HCURSOR(POINT client)> viewCursor_;
  bool dropTarget_ = false;
  std::unique_ptr<SemanticsAutomation> automation_;
  // No reliable word says when the last client went: once one asked, the tree is kept.
  ui::AssistiveClients assistive_ = ui::AssistiveClients::none;
  host::WindowShown shown_ = host::WindowShown::shown;
  // Tasks on the loop hold this weakly: the host may go first.
  std::shared_ptr<Win32WindowHost*> self_;
};

}  // namespace qv::desktop
