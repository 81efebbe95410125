/*
 * Shows the toolkit's display lists in a raster QWindow and passes what Qt reports back to the
 * client, the keyboard dispatch and the listeners. A requested frame is marked in the pacer, and a
 * timer, an exposure or an update request then has the client draw it. present() paints the list
 * into the backing store and flushes it. Key routing, the caret and the texture positions are
 * worked out from that same list, so input follows the picture on screen. setClient() has to come
 * first: without a client, pointer input, metrics and draws go nowhere.
 */
#include "desktop/qt/window_host.h"

#include <QAccessible>
#include <QBackingStore>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "desktop/common/caret_placement.h"
#include "desktop/common/texture_placements.h"
#include "desktop/qt/cursor_table.h"
#include "desktop/qt/dragged_files.h"
#include "desktop/qt/qt_input.h"
#include "desktop/qt/resources.h"
#include "toolkit/runtime/log.h"

namespace qv::desktop {
namespace {

// A touchpad scroll without phases counts as ended after this long without an event.
constexpr int kScrollIdleMs = 150;

}  // namespace

// Works directly on the host's private members as its friend. Its own state covers only unfinished
// gestures: a scroll waiting for its end and the files of the current drag.
class QtWindowHost::Window final : public QWindow {
 public:
  // The host is still under construction here: client_, keys_ and pacer_ are declared after
  // window_, so only the reference may be stored, not used.
  explicit Window(QtWindowHost& host) : host_(host), backingStore_(this) {
    setSurfaceType(QSurface::RasterSurface);
    scrollIdle_.setSingleShot(true);
    scrollIdle_.setInterval(kScrollIdleMs);
    // The timeout takes the same path as a real event, so the translator can end the scroll and
    // its new state decides whether the timer runs on.
    QObject::connect(&scrollIdle_, &QTimer::timeout, &scrollIdle_,
                     [this] { translate(PointerInput::of(InputKind::scrollIdle)); });
  }

  QBackingStore& backingStore() { return backingStore_; }

  // A plain QWindow has none: the application's interface finds the window's through this.
  QAccessibleInterface* accessibleRoot() const override {
    return QAccessible::queryAccessibleInterface(const_cast<Window*>(this));
  }

 protected:
  bool event(QEvent* e) override {
    // Taken before any handler runs, so heldModifiers() is already current when a key, click or
    // wheel event reaches its receiver.
    if (e->isInputEvent()) {
      host_.modifiers_ = toolkitModifiers(static_cast<QInputEvent*>(e)->modifiers());
    }
    switch (e->type()) {
      case QEvent::UpdateRequest:
        if (host_.pacer_.pending()) host_.drawNow();
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        key(static_cast<QKeyEvent&>(*e));
        return true;
      case QEvent::Leave:
        if (host_.pointerLeft_) host_.pointerLeft_();
        return QWindow::event(e);
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        fileDrag(static_cast<QDropEvent&>(*e));
        return true;
      case QEvent::DragLeave:
        // A leave carries neither position nor data, so it is answered here with empty ones
        // instead of going through fileDrag().
        dragged_.reset();
        if (host_.fileDragged_) host_.fileDragged_({host::DragStep::leave, {}, {}});
        e->accept();
        return true;
      case QEvent::InputMethod:
        inputMethod(static_cast<QInputMethodEvent&>(*e));
        return true;
      case QEvent::InputMethodQuery: {
        auto& query = static_cast<QInputMethodQueryEvent&>(*e);
        // Input methods compose only for a claimed route; the toolkit takes plain keys.
        query.setValue(Qt::ImEnabled, host_.keys_.claimed());
        // The caret is in window coordinates as of the latest presented frame. Without a claim or
        // a visible caret the rectangle is left unset in the query.
        if (host_.keys_.claimed() && host_.caretShown_) {
          const graphics::Rect& r = *host_.caretShown_;
          query.setValue(Qt::ImCursorRectangle, QRectF(r.left, r.top, r.width, r.height));
        }
        query.accept();
        return true;
      }
      default:
        break;
    }
    if (auto input = describePointerEvent(*e)) {
      translate(*input);
      e->accept();
      // Losing focus or activation is input for the translator, but QWindow has to see it as well,
      // so these two go on to the base class.
      if (e->type() != QEvent::FocusOut && e->type() != QEvent::WindowDeactivate) return true;
    }
    return QWindow::event(e);
  }

  void exposeEvent(QExposeEvent*) override {
    if (!isExposed()) return;
    // A move to a screen of another pixel ratio arrives as an exposure.
    if (host_.syncMetrics()) host_.needsFrame_ = true;
    // With nothing new to draw, the picture still in the store is flushed again, which costs the
    // client no work.
    if (host_.pacer_.pending() || host_.needsFrame_) {
      host_.drawNow();
    } else {
      const QRect all(QPoint(0, 0), size());
      backingStore_.flush(all);
    }
  }

  void resizeEvent(QResizeEvent*) override {
    backingStore_.resize(size());
    host_.needsFrame_ = true;
    host_.syncMetrics();
    keepNormalArea();
  }

  void moveEvent(QMoveEvent*) override { keepNormalArea(); }

 private:
  // Skipped while the window is maximised, minimised or full screen, so their geometry does not
  // replace the area that placement() reports and setFill() restores. A 1000 by 700 window
  // maximised to 1920 by 1080 still has 1000 by 700 here.
  void keepNormalArea() {
    if (windowStates() == Qt::WindowNoState) host_.normal_ = geometry();
  }

  // While the translator waits for a scroll to end, each event restarts the timer, so the idle
  // time counts from the last one: events at 0, 100 and 200 ms end the scroll at 350 ms. The timer
  // is handled before the client check, so it stays in step even without a client.
  void translate(const PointerInput& input) {
    Translation t = translator_.translate(input);
    if (translator_.awaitingScrollIdle()) {
      scrollIdle_.start();
    } else {
      scrollIdle_.stop();
    }
    if (host_.client_ == nullptr) return;
    for (const ui::PointerEvent& event : t.events) host_.client_->dispatchPointer(event);
    if (t.backRequested) host_.client_->requestBack();
  }

  void key(const QKeyEvent& e) {
    if (auto k = toKeyEvent(e)) host_.keys_.key(*k);
  }

  void fileDrag(QDropEvent& e) {
    const host::DragStep step = e.type() == QEvent::DragEnter ? host::DragStep::enter
                                : e.type() == QEvent::Drop    ? host::DragStep::drop
                                                              : host::DragStep::over;
    // Read once a drag: on X11 each read asks the program the drag comes from.
    if (step == host::DragStep::enter || !dragged_) dragged_ = draggedFiles(e.mimeData());
    // A copy, because the listener is handed the paths by move while dragged_ must still serve the
    // next move of the same drag.
    std::vector<std::string> paths = *dragged_;
    if (step == host::DragStep::drop) dragged_.reset();
    host::DropAnswer answer = host::DropAnswer::refused;
    // A page reads the files it is given: a copy is the one action it can take.
    if (host_.fileDragged_ && (e.possibleActions() & Qt::CopyAction) && !paths.empty()) {
      const QPointF at = e.position();
      answer = host_.fileDragged_({step, {at.x(), at.y()}, std::move(paths)});
    }
    // Each enter, move and drop is answered anew, so one drag can be accepted over one point and
    // refused over the next.
    if (answer == host::DropAnswer::accepted) {
      e.setDropAction(Qt::CopyAction);
      e.accept();
    } else {
      e.setDropAction(Qt::IgnoreAction);
      e.ignore();
    }
  }

  void inputMethod(const QInputMethodEvent& e) {
    // Committed text is passed on with or without a claim; only the composition that follows needs
    // one.
    host_.keys_.commitText(e.commitString().toStdString());
    if (!host_.keys_.claimed()) return;
    // Without a cursor attribute the cursor stands at the end of the preedit. It counts UTF-16
    // units, while the text is handed over as UTF-8: for "né" the cursor is 2 although the string
    // has 3 bytes.
    int cursor = static_cast<int>(e.preeditString().size());
    for (const QInputMethodEvent::Attribute& a : e.attributes()) {
      if (a.type == QInputMethodEvent::Cursor) cursor = a.start;
    }
    host_.keys_.composition({e.preeditString().toStdString(), cursor});
  }

  QtWindowHost& host_;
  QBackingStore backingStore_;
  PointerTranslator translator_;
  QTimer scrollIdle_;
  // The local files of the drag over the window, from its enter to its drop or leave.
  std::optional<std::vector<std::string>> dragged_;
};

// Qt's accessibility tells when a reader starts or stops listening (AT-SPI's bus enabled).
class QtWindowHost::Listening final : public QAccessible::ActivationObserver {
 public:
  explicit Listening(QtWindowHost& host) : host_(host) {
    QAccessible::installActivationObserver(this);
  }
  ~Listening() override { QAccessible::removeActivationObserver(this); }
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;
  void accessibilityActiveChanged(bool active) override {
    host_.setAssistiveClients(active ? ui::AssistiveClients::listening
                                     : ui::AssistiveClients::none);
  }

 private:
  QtWindowHost& host_;
};

QtWindowHost::QtWindowHost(runtime::EventLoop& loop)
    : textures_(loop, [this] { requestFrame(); }),
      painter_(images_, textures_),
      window_(std::make_unique<Window>(*this)),
      drawTimer_(std::make_unique<QTimer>()) {
  // A window filling the monitor for a page goes back on Escape, wherever the keyboard is.
  keys_.setEscapeHandler([this] {
    if (fill() != host::WindowFill::fullScreen) return false;
    setFill(host::WindowFill::windowed);
    // Called after setFill(), so a listener that asks fill() already gets windowed.
    if (fillLeft_) fillLeft_();
    return true;
  });
  drawTimer_->setSingleShot(true);
  drawTimer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(drawTimer_.get(), &QTimer::timeout, drawTimer_.get(), [this] {
    // An exposure or update request may have drawn the frame since the timer was started.
    if (!pacer_.pending()) return;
    // Measured when the timer fires: a frame requested while drawing waits for its schedule.
    const auto wait = pacer_.wait(runtime::Clock::now());
    if (wait > runtime::Duration::zero()) {
      // The cast rounds down: a wait of 6.7 ms starts the timer with 6, and when it fires the
      // remaining time is measured again, until none is left.
      drawTimer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
      return;
    }
    drawNow();
  });
  const IconFontLoad& font = loadIconFont();
  if (font.status != IconFontStatus::loaded) {
    runtime::logLine(font.message);
  }
  QObject::connect(
      window_.get(), &QWindow::windowStateChanged, window_.get(), [this](Qt::WindowState state) {
        const host::WindowShown showing =
            state == Qt::WindowMinimized ? host::WindowShown::minimised : host::WindowShown::shown;
        // Qt also reports changes between normal, maximised and full screen. These all count as
        // shown, so the listener hears only of minimising and of coming back.
        if (showing == showing_) return;
        showing_ = showing;
        if (showingChanged_) showingChanged_(showing);
      });
  QObject::connect(window_.get(), &QWindow::activeChanged, window_.get(), [this] {
    if (activityChanged_) {
      activityChanged_(window_->isActive() ? host::WindowFocus::focused
                                           : host::WindowFocus::unfocused);
    }
  });
  window_->setMinimumSize(QSize(static_cast<int>(kMinimumWindowSize.width),
                                static_cast<int>(kMinimumWindowSize.height)));
  window_->resize(static_cast<int>(kInitialWindowSize.width),
                  static_cast<int>(kInitialWindowSize.height));
  // Gives placement() an area even if no move or resize event ever arrives.
  normal_ = window_->geometry();
  semantics_ = std::make_unique<SemanticsAccessibility>(
      *window_, loop, [this](std::int64_t id, ui::SemanticsAction action) {
        // client_ is looked up when the action comes, since setClient() runs only after this
        // constructor.
        if (client_ != nullptr) client_->performSemanticsAction(id, action);
      });
  listening_ = std::make_unique<Listening>(*this);
  // The observer hears only of changes, so a reader that is already active has to be noted here.
  // setClient() then passes it on.
  if (QAccessible::isActive()) assistive_ = ui::AssistiveClients::listening;
}

// The observer goes first, so that no change of readers calls into a host being taken down. The
// pages are detached next, while semantics_ still exists to be told, and semantics_ goes before
// the window it was built on.
QtWindowHost::~QtWindowHost() {
  listening_.reset();
  setPageSemantics(nullptr);
  semantics_.reset();
}

QWindow& QtWindowHost::window() {
  return *window_;
}

std::optional<unsigned long long> QtWindowHost::nativeWindowNumber() {
  if (QGuiApplication::platformName() != "xcb") return std::nullopt;
  // winId() creates the native window if there is none yet.
  return static_cast<unsigned long long>(window_->winId());
}

void QtWindowHost::setClient(ui::WindowClient& client) {
  client_ = &client;
  keys_.setClient(client);
  // Forgetting the last metrics makes syncMetrics() report to the new client even when size and
  // pixel ratio are unchanged.
  metrics_.reset();
  syncMetrics();
  if (assistive_ == ui::AssistiveClients::listening) client.setAssistiveClients(assistive_);
}

void QtWindowHost::show() {
  if (openMaximised_) {
    window_->showMaximized();
  } else {
    window_->show();
  }
}

void QtWindowHost::place(const WindowPlacement& placement) {
  std::vector<ScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    // The available area leaves out panels and docks, unlike the full geometry that screenSize()
    // reports.
    const QRect area = screen->availableGeometry();
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  const auto placed = placeOnScreens(placement, screens, kMinimumWindowSize);
  // Without a usable placement the window keeps the size the constructor gave it.
  if (!placed) return;
  window_->setGeometry(placed->x, placed->y, placed->width, placed->height);
  normal_ = window_->geometry();
  openMaximised_ = placed->maximised;
}

WindowPlacement QtWindowHost::placement() const {
  // In full screen the window's own state no longer tells whether it was maximised, so the answer
  // noted by setFill() is used.
  const bool maximised = fill_ == host::WindowFill::fullScreen
                             ? maximisedBeforeFill_
                             : (window_->windowStates() & Qt::WindowMaximized) != 0;
  return {normal_.x(), normal_.y(), normal_.width(), normal_.height(), maximised};
}

std::optional<graphics::Size> QtWindowHost::screenSize() const {
  const QScreen* screen = window_->screen();
  if (screen == nullptr) return std::nullopt;
  const QRect area = screen->geometry();
  return graphics::Size{static_cast<double>(area.width()), static_cast<double>(area.height())};
}

void QtWindowHost::setFill(host::WindowFill fill) {
  if (fill == fill_) return;
  fill_ = fill;
  if (fill == host::WindowFill::fullScreen) {
    // Has to be read before showFullScreen() changes the state.
    maximisedBeforeFill_ = (window_->windowStates() & Qt::WindowMaximized) != 0;
    window_->showFullScreen();
  } else if (maximisedBeforeFill_) {
    window_->showMaximized();
  } else {
    window_->showNormal();
    window_->setGeometry(normal_);
  }
}

void QtWindowHost::requestFrame() {
  if (!pacer_.request()) return;
  scheduleDraw();
}

void QtWindowHost::scheduleDraw() {
  // An exposure draws what is pending by itself.
  if (!window_->isExposed() || drawTimer_->isActive()) return;
  // Zero is enough here: the timer's handler works out any wait and restarts the timer with it.
  drawTimer_->start(0);
}

// Once beginDraw() has agreed, endDraw() follows even when there is no client or the window is
// hidden, so the pair stays balanced.
void QtWindowHost::drawNow() {
  if (!pacer_.beginDraw()) return;
  if (client_ != nullptr && window_->isExposed()) client_->drawFrame();
  pacer_.endDraw();
}

bool QtWindowHost::syncMetrics() {
  if (client_ == nullptr) return false;
  const graphics::Size size{static_cast<double>(window_->width()),
                            static_cast<double>(window_->height())};
  const double dpr = window_->devicePixelRatio();
  if (metrics_ && metrics_->first == size && metrics_->second == dpr) return false;
  // Stored before the client is told, so a nested call from its handler finds nothing changed and
  // does not report again.
  metrics_ = {size, dpr};
  client_->setWindowMetrics(size, dpr, graphics::Insets{});
  return true;
}

void QtWindowHost::present(const graphics::DisplayList& frame) {
  if (!window_->isExposed()) return;
  QBackingStore& store = window_->backingStore();
  // Painting may come before the resize event that would have fitted the store to the window.
  if (store.size() != window_->size()) store.resize(window_->size());
  const QRect all(QPoint(0, 0), window_->size());
  store.beginPaint(all);
  {
    QPainter p(store.paintDevice());
    // Source mode replaces the previous frame's pixels instead of blending with them; the list
    // itself is then blended over the white.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(all, Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.paint(p, frame);
  }
  updateSinkView(frame);
  placeCaret(frame);
  shownTextures_ = TextureHits(frame);
  store.endPaint();
  store.flush(all);
  // Stamped before the sync below, so time spent waiting for the window system is not counted into
  // the frame's moment.
  pacer_.presented(runtime::Clock::now());
  // The flush only queues the picture for the window system; waiting for it to be taken
  // means after-frame callbacks really run after the user could see the frame.
  QGuiApplication::sync();
  needsFrame_ = false;
  ++presented_;
  // Last, so that an observer calling grab(), pixelAt() or presentedFrames() gets this frame.
  if (presentObserver_) presentObserver_(frame);
}

QImage QtWindowHost::grab() const {
  if (presented_ == 0) return {};
  if (auto* image = dynamic_cast<QImage*>(window_->backingStore().paintDevice())) {
    // A deep copy, since the next present() paints into the store's own image.
    return image->copy();
  }
  return {};
}

std::optional<QRgb> QtWindowHost::pixelAt(int x, int y) const {
  if (presented_ == 0) return std::nullopt;
  const auto* image = dynamic_cast<const QImage*>(window_->backingStore().paintDevice());
  if (image == nullptr || !image->valid(x, y)) return std::nullopt;
  return image->pixel(x, y);
}

void QtWindowHost::setCursor(graphics::MouseCursor cursor) {
  // cursor_ starts empty, so the first call always reaches the window.
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  window_->setCursor(QCursor(qtCursorShape(cursor)));
}

void QtWindowHost::handlePlatformRequest(const ui::PlatformRequest& request) {
  if (const auto* title = std::get_if<ui::SetApplicationTitle>(&request)) {
    window_->setTitle(QString::fromStdString(title->title));
  }
  // A desktop window is closed by its close button, the window manager or a quit signal,
  // never by a back press with nothing left to go back to: leaving is not asked of it. The
  // system UI mode and overlay style concern system bars, which a desktop window lacks.
}

void QtWindowHost::updateSemantics(const ui::SemanticsUpdate& update) {
  // A tree built just before the reader left is of no use to anyone.
  if (assistive_ == ui::AssistiveClients::listening) semantics_->update(update);
}

void QtWindowHost::setPageSemantics(host::PageSemantics* pages) {
  if (pages == pages_) return;
  pages_ = pages;
  semantics_->setPageSemantics(pages);
  if (pages != nullptr) pages->setAssistiveClients(assistive_);
}

void QtWindowHost::setAssistiveClients(ui::AssistiveClients clients) {
  if (clients == assistive_) return;
  // Stored before anyone is told: a client that answers with a semantics update during the call
  // gets it past the check in updateSemantics().
  assistive_ = clients;
  if (clients == ui::AssistiveClients::none) semantics_->clear();
  if (client_ != nullptr) client_->setAssistiveClients(clients);
  if (pages_ != nullptr) pages_->setAssistiveClients(clients);
}

void QtWindowHost::bringToFront() {
  if (window_->windowStates() & Qt::WindowMinimized) {
    // Clears only the minimised flag, so a window that was maximised before comes back maximised.
    window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
  }
  window_->raise();
  window_->requestActivate();
  runtime::logLine("another start brought the window to the front");
}

void QtWindowHost::close() {
  window_->close();
  // Only asks the event loop to return, so the code after a call to close() still runs.
  QCoreApplication::exit(0);
}

void QtWindowHost::updateSinkView(const graphics::DisplayList& frame) {
  // Keys follow what the user sees: a browser under an overlay gets none.
  const auto placements = texturePlacements(frame);
  // One uncovered texture is enough; a frame without textures counts as covered.
  const bool shown = std::any_of(placements.begin(), placements.end(),
                                 [](const auto& p) { return p.cover == TextureCover::uncovered; });
  const bool before = keys_.claimed();
  keys_.setSinkView(shown ? SinkView::shown : SinkView::covered);
  if (keys_.claimed() != before) updateInputMethod(Qt::ImEnabled);
}

void QtWindowHost::placeCaret(const graphics::DisplayList& frame) {
  auto shown = caret_ ? caretInWindow(frame, caret_->first, caret_->second) : std::nullopt;
  // Runs for every presented frame, so a caret that stays put causes no input method traffic.
  if (shown == caretShown_) return;
  caretShown_ = shown;
  updateInputMethod(Qt::ImCursorRectangle);
}

void QtWindowHost::updateInputMethod(Qt::InputMethodQueries what) {
  // Qt has one input method for the whole application, serving the focus window; an update from
  // elsewhere would concern another window.
  if (QGuiApplication::focusWindow() == window_.get()) {
    QGuiApplication::inputMethod()->update(what);
  }
}

void QtWindowHost::claim(host::KeyboardSink& sink) {
  keys_.setSink(&sink);
  updateInputMethod(Qt::ImEnabled);
}

void QtWindowHost::release() {
  // The claim ends first, so that queries set off by the update below are answered without it.
  keys_.setSink(nullptr);
  caret_.reset();
  caretShown_.reset();
  if (QGuiApplication::focusWindow() == window_.get()) {
    QGuiApplication::inputMethod()->reset();
    QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImCursorRectangle);
  }
}

void QtWindowHost::showCaret(std::int64_t textureId, std::optional<graphics::Rect> caret) {
  // Placed in the window by the next frame, which shows the page's picture of that caret.
  if (caret) {
    caret_ = {textureId, *caret};
  } else {
    // The rectangle last shown stays in caretShown_ until the next frame's placeCaret(), whereas
    // release() clears both at once.
    caret_.reset();
  }
  requestFrame();
}

}  // namespace qv::desktop
