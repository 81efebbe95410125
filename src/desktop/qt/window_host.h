#pragma once

#include <QImage>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/common/frame_pacer.h"
#include "desktop/common/keyboard_dispatch.h"
#include "desktop/common/texture_placements.h"
#include "desktop/common/window_placement.h"
#include "desktop/qt/asset_images.h"
#include "desktop/qt/painter.h"
#include "desktop/qt/semantics_accessibility.h"
#include "desktop/qt/text_layout.h"
#include "desktop/qt/texture_registry.h"
#include "host/file_drag.h"
#include "host/keyboard.h"
#include "host/page_semantics.h"
#include "host/window_state.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/ui/window_host.h"

#include <QRect>

class QTimer;
class QWindow;

namespace qv::desktop {

// The program's one window: a raster QWindow that shows the toolkit's frames, feeds it
// metrics, pointer and key input, and owns the images and external textures it draws.
// UI thread only, except textures(), whose members are safe from any thread.
class QtWindowHost final : public ui::WindowHost, public host::KeyboardRoute {
 public:
  explicit QtWindowHost(runtime::EventLoop& loop);
  ~QtWindowHost() override;
  QtWindowHost(const QtWindowHost&) = delete;
  QtWindowHost& operator=(const QtWindowHost&) = delete;

  // The client gets metrics, input and frame calls from here on; borrowed for the host's life.
  void setClient(ui::WindowClient& client);
  // Shows the window at its initial size; its first exposure draws the first frame.
  void show();
  // Closes the window and ends the program, as the window's close button does.
  void close();
  // Before show(): where the window was last time, put on a screen that exists.
  void place(const WindowPlacement& placement);
  // Where the window is now, to be remembered: its normal area even while maximised.
  WindowPlacement placement() const;
  // Shows the window again if it was minimised and asks the desktop to make it the active one.
  void bringToFront();
  // Fills the monitor for a page in full screen, or goes back to the window it was. The
  // placement to remember stays the window's meanwhile. Escape, wherever the keyboard is, goes
  // back too and tells the listener; one listener, none to remove it.
  void setFill(host::WindowFill fill);
  void setFillLeftListener(std::function<void()> listener) { fillLeft_ = std::move(listener); }
  host::WindowFill fill() const { return fill_; }
  // The size of the monitor the window is on, in logical pixels; absent without one.
  std::optional<graphics::Size> screenSize() const;

  // ui::WindowHost
  void requestFrame() override;
  void present(const graphics::DisplayList& frame) override;
  graphics::TextMeasurer& textMeasurer() override { return measurer_; }
  void setCursor(graphics::MouseCursor cursor) override;
  void handlePlatformRequest(const ui::PlatformRequest& request) override;
  // Kept for the window's accessibility (Qt's, AT-SPI on Linux) while a reader listens.
  void updateSemantics(const ui::SemanticsUpdate& update) override;

  // Where the trees of the pages the window shows come from, for readers; told whether one
  // listens. Null for none; borrowed until replaced.
  void setPageSemantics(host::PageSemantics* pages);

  // host::KeyboardRoute
  void claim(host::KeyboardSink& sink) override;
  void release() override;
  int heldModifiers() const override { return modifiers_; }
  void showCaret(std::int64_t textureId, std::optional<graphics::Rect> caret) override;

  TextureRegistry& textures() { return textures_; }
  AssetImages& images() { return images_; }
  // What the window shows now, in device pixels (null before the first frame).
  QImage grab() const;
  // One pixel of what the window shows now, at a point in device pixels; none before the
  // first frame or outside the window. Cheap enough to call after every frame.
  std::optional<QRgb> pixelAt(int x, int y) const;
  // Frames presented so far.
  std::uint64_t presentedFrames() const { return presented_; }
  // Called when the window is minimised or shown again; one listener, none to remove it.
  void setShowingListener(std::function<void(host::WindowShown)> listener) {
    showingChanged_ = std::move(listener);
  }
  // Called when the window becomes the active one or stops being it; one listener, none to
  // remove it.
  void setActivityListener(std::function<void(host::WindowFocus)> listener) {
    activityChanged_ = std::move(listener);
  }
  // Called when the mouse leaves the window; one listener, none to remove it.
  void setPointerLeaveListener(std::function<void()> listener) {
    pointerLeft_ = std::move(listener);
  }
  // Asked about files dragged over the window from the desktop: whether they may drop at that
  // point. Drags of anything but local files (draggedFiles) are refused without asking; the
  // drag leaving the window is told too. One listener, none to remove it.
  void setFileDragListener(std::function<host::DropAnswer(const host::FileDrag&)> listener) {
    fileDragged_ = std::move(listener);
  }
  // Which view the latest presented frame shows where.
  const TextureHits& shownTextures() const { return shownTextures_; }
  // Called after each presented frame with what it showed; one observer, none to remove it.
  void setPresentObserver(std::function<void(const graphics::DisplayList&)> observer) {
    presentObserver_ = std::move(observer);
  }
  QWindow& window();
  // The window's number where the windowing system names windows by number (X11), for
  // another program's dialog to stay over it; none elsewhere.
  std::optional<unsigned long long> nativeWindowNumber();

 private:
  class Window;
  friend class Window;
  class Listening;

  void drawNow();
  // Draws at the next turn of the loop, or later when the frames so far are ahead of the 60 Hz
  // schedule (FramePacer): a new page frame shows at once, and nothing draws faster than a
  // display shows.
  void scheduleDraw();
  // Tells the client the window's size and pixel ratio when they changed; true then.
  bool syncMetrics();
  void updateSinkView(const graphics::DisplayList& frame);
  void placeCaret(const graphics::DisplayList& frame);
  // Tells the input method something it asks about changed, if the window has the keyboard.
  void updateInputMethod(Qt::InputMethodQueries what);
  void setAssistiveClients(ui::AssistiveClients clients);

  TextureRegistry textures_;
  AssetImages images_;
  DisplayListPainter painter_;
  QtTextMeasurer measurer_;
  std::unique_ptr<Window> window_;
  ui::WindowClient* client_ = nullptr;
  KeyboardDispatch keys_;
  int modifiers_ = 0;
  FramePacer pacer_;
  bool needsFrame_ = true;  // the backing store holds nothing current
  std::optional<graphics::MouseCursor> cursor_;
  std::optional<std::pair<graphics::Size, double>> metrics_;
  std::uint64_t presented_ = 0;
  std::unique_ptr<QTimer> drawTimer_;
  std::function<void(const graphics::DisplayList&)> presentObserver_;
  std::function<void()> pointerLeft_;
  std::function<host::DropAnswer(const host::FileDrag&)> fileDragged_;
  TextureHits shownTextures_;
  std::function<void(host::WindowShown)> showingChanged_;
  std::function<void(host::WindowFocus)> activityChanged_;
  // The window's area while neither maximised nor minimised, and whether it opens maximised.
  QRect normal_;
  bool openMaximised_ = false;
  host::WindowFill fill_ = host::WindowFill::windowed;
  std::function<void()> fillLeft_;
  bool maximisedBeforeFill_ = false;
  // The claimant's caret: in its texture, and where the latest frame shows it.
  std::optional<std::pair<std::int64_t, graphics::Rect>> caret_;
  std::optional<graphics::Rect> caretShown_;
  host::WindowShown showing_ = host::WindowShown::shown;
  ui::AssistiveClients assistive_ = ui::AssistiveClients::none;
  host::PageSemantics* pages_ = nullptr;
  // After the window: its interfaces go first.
  std::unique_ptr<SemanticsAccessibility> semantics_;
  std::unique_ptr<Listening> listening_;
};

}  // namespace qv::desktop
