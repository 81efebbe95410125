/*
 * Drives a real window host with a fake toolkit client on one side and hand-made Qt events on the
 * other, and checks what passes between them. Frames are asynchronous: a test asks for one, or
 * does something that causes one, then runs the Qt loop until a counter moves. Events sent by hand
 * are delivered at once, so their effects are checked right after sending. What the presented
 * frame showed also decides where keys go, which texture is found at a point and where the input
 * method's caret is.
 */
#include "desktop/qt/window_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <thread>

#include "desktop/qt/qt_event_loop.h"
#include "qt_app.h"

namespace qv::desktop {
namespace {

using namespace graphics;

// Runs the Qt loop until done() holds or the limit passes. The result is a fresh call of done(),
// so a condition that comes true in the last round still counts as met. done() is called many
// times and must have no side effects that matter.
template <typename Done>
bool spinUntil(Done done, int limitMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return done();
}

// Keeps the loop running for the whole time, whatever happens. Tests use it to give an unwanted
// extra frame the chance to appear.
void spinFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Stands in for the toolkit: draws what it is told and records what it gets.
class FakeClient : public ui::WindowClient {
 public:
  explicit FakeClient(ui::WindowHost& host) : host_(host) {}

  // The order matters: the list is presented before the callbacks run, so a callback sees the
  // host's frame count with this frame in it. Callbacks run once and are then dropped; they must
  // not add to afterFrame, since the loop is walking that vector.
  void drawFrame() override {
    ++frames;
    DisplayList list{size, dpr, ops};
    host_.present(list);
    for (auto& f : afterFrame) f();
    afterFrame.clear();
  }
  void setWindowMetrics(Size s, double d, Insets) override {
    size = s;
    dpr = d;
    ++metrics;
  }
  void dispatchPointer(const ui::PointerEvent& e) override { pointers.push_back(e); }
  bool dispatchKey(const ui::KeyEvent& e) override {
    keys.push_back(e);
    // Tells the host that the key was handled.
    return true;
  }
  void requestBack() override { ++backs; }

  // Kept from frame to frame, so a test changes what is drawn by editing this list before the next
  // frame.
  std::vector<PaintOp> ops;
  std::vector<std::function<void()>> afterFrame;
  Size size;
  double dpr = 0;
  int frames = 0, metrics = 0, backs = 0;
  std::vector<ui::PointerEvent> pointers;
  std::vector<ui::KeyEvent> keys;

 private:
  // Not owned: the host must outlive its client's last drawFrame call.
  ui::WindowHost& host_;
};

// Keeps what a claimed keyboard route delivers, in one list per kind. Order is kept within a kind
// but not between kinds, so a test can't tell from it whether a commit came before a composition.
class RecordingSink : public host::KeyboardSink {
 public:
  void key(const ui::KeyEvent& e) override { keys.push_back(e); }
  void commitText(const std::string& t) override { commits.push_back(t); }
  void composition(const host::Composition& c) override { compositions.push_back(c); }
  std::vector<ui::KeyEvent> keys;
  std::vector<std::string> commits;
  std::vector<host::Composition> compositions;
};

class WindowHost : public ::testing::Test {
 protected:
  // Built in order of need: the host takes the loop by reference and the client takes the host.
  // The black fill covers the window's opening size, so a first frame has a known colour.
  void SetUp() override {
    testing::qtApp();
    loop_ = std::make_unique<QtEventLoop>();
    host_ = std::make_unique<QtWindowHost>(*loop_);
    client_ = std::make_unique<FakeClient>(*host_);
    client_->ops = {FillRect{{0, 0, 1280, 800}, Color{0xFF000000}}};
    host_->setClient(*client_);
  }

  // ASSERT_TRUE needs a function returning void, and on a timeout it leaves this helper, not the
  // calling test.
  void showAndWaitForFirstFrame() {
    host_->show();
    ASSERT_TRUE(spinUntil([&] { return host_->presentedFrames() >= 1; }));
  }

  // sendEvent calls the window's handlers directly and returns when they are done, so no spinning
  // is needed before checking the result. The event stays owned by the caller.
  void send(QEvent& e) { QCoreApplication::sendEvent(&host_->window(), &e); }

  // Members are destroyed in reverse order: client, then host, then loop, so the host never
  // outlives the loop it was given.
  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<QtWindowHost> host_;
  std::unique_ptr<FakeClient> client_;
};

TEST_F(WindowHost, OpensAt1280By800AndDrawsTheFirstFrameOnceShown) {
  // Nothing has been shown yet: the metrics must reach the client as soon as it is set, while
  // drawing waits for the window.
  EXPECT_EQ(client_->size, (Size{1280, 800}));
  EXPECT_EQ(client_->dpr, 1);
  EXPECT_EQ(client_->frames, 0);
  showAndWaitForFirstFrame();
  EXPECT_EQ(client_->frames, 1);
  const QImage shown = host_->grab();
  // With a device pixel ratio of 1 the grabbed image has as many pixels as the window has units.
  ASSERT_EQ(shown.size(), QSize(1280, 800));
  EXPECT_EQ(shown.pixel(640, 400), qRgb(0, 0, 0));
}

TEST_F(WindowHost, AWindowOpensWhereItWasOnAScreenThatExistsAndTellsItsNormalArea) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Offsets are taken from the available area, which leaves out panels and may not start at 0, so
  // the place asked for lies on a real screen.
  host_->place({screen.x() + 40, screen.y() + 30, 700, 520, false});
  showAndWaitForFirstFrame();
  EXPECT_EQ(host_->window().size(), QSize(700, 520));
  EXPECT_EQ(host_->placement(),
            (WindowPlacement{screen.x() + 40, screen.y() + 30, 700, 520, false}));
  host_->window().showMaximized();
  // Maximising goes through the window system, so the new state may arrive some events later.
  ASSERT_TRUE(spinUntil([&] { return host_->placement().maximised; }));
  EXPECT_EQ(host_->placement(), (WindowPlacement{screen.x() + 40, screen.y() + 30, 700, 520, true}))
      << "the normal area, kept while maximised";
}

TEST_F(WindowHost, APlaceOffEveryScreenIsMovedOntoOne) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Both corners are 5000 beyond the primary screen's far edges. The size is modest so that the
  // whole rectangle, not just a part, can fit once moved.
  host_->place({screen.right() + 5000, screen.bottom() + 5000, 400, 500, false});
  const WindowPlacement placed = host_->placement();
  EXPECT_TRUE(screen.contains(QRect(placed.x, placed.y, placed.width, placed.height)))
      << placed.x << "," << placed.y;
}

TEST_F(WindowHost, AfterFrameCallbacksSeeTheFramePresented) {
  host_->show();
  std::uint64_t presentedWhenCalled = 0;
  // Added before the loop runs, so it belongs to the first frame. A count of 0 here would mean
  // that callbacks ran before the host had counted the present.
  client_->afterFrame.push_back([&] { presentedWhenCalled = host_->presentedFrames(); });
  ASSERT_TRUE(spinUntil([&] { return client_->frames >= 1; }));
  EXPECT_EQ(presentedWhenCalled, 1u);
}

TEST_F(WindowHost, RequestsBeforeTheNextFrameMakeOneFrame) {
  showAndWaitForFirstFrame();
  host_->requestFrame();
  host_->requestFrame();
  host_->requestFrame();
  ASSERT_TRUE(spinUntil([&] { return client_->frames == 2; }));
  // Reaching two frames does not prove the requests were merged. Running on for 80 ms, several
  // intervals at 60 Hz, lets a leftover request show itself as a third frame.
  spinFor(80);
  EXPECT_EQ(client_->frames, 2);
}

TEST_F(WindowHost, BackToBackFramesKeepASixtyHertzSchedule) {
  showAndWaitForFirstFrame();
  // Like an animation: each frame, once presented, asks for the next.
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> presentedAt;
  // Called for each present. The first five calls ask for another frame, so the chain ends by
  // itself at six.
  host_->setPresentObserver([&](const DisplayList&) {
    presentedAt.push_back(clock.nsecsElapsed());
    if (presentedAt.size() < 6) host_->requestFrame();
  });
  host_->requestFrame();
  ASSERT_TRUE(spinUntil([&] { return presentedAt.size() >= 6; }));
  // The observer refers to locals of this test, while the host lives on in the fixture, so it is
  // removed before they go out of scope.
  host_->setPresentObserver(nullptr);
  // Times are measured from the first present. Frame 2 must be at least 16 ms after it and frame 5
  // at least 64 ms, though five full intervals would take about 83 ms. Frame 1 is skipped because
  // its bound would be 0.
  for (std::size_t i = 2; i < presentedAt.size(); ++i) {
    // A 60 Hz display shows no more: one frame may come an interval early, never more.
    EXPECT_GE(presentedAt[i] - presentedAt[0], static_cast<qint64>(i - 1) * 16'000'000)
        << "frame " << i;
  }
}

TEST_F(WindowHost, AFrameAskedForWhilePresentingWaitsForThePresentToEnd) {
  showAndWaitForFirstFrame();
  // Presenting runs the loop while the window system takes the picture.
  int depth = 0;
  int deepest = 0;
  // Asks for a frame and then runs the loop inside the present, for longer than one 60 Hz
  // interval. If the host drew the new frame right there, the observer would be entered again and
  // depth would reach 2.
  host_->setPresentObserver([&](const DisplayList&) {
    deepest = std::max(deepest, ++depth);
    host_->requestFrame();
    spinFor(40);
    --depth;
  });
  host_->requestFrame();
  // Three more frames after the first show that requests made during a present are put off, not
  // lost.
  ASSERT_TRUE(spinUntil([&] { return client_->frames >= 4; }));
  host_->setPresentObserver(nullptr);
  EXPECT_EQ(deepest, 1);
}

TEST_F(WindowHost, ResizeReportsNewMetrics) {
  showAndWaitForFirstFrame();
  host_->window().resize(800, 600);
  // The resize comes back as an event, so the client's new size is waited for, not read at once.
  ASSERT_TRUE(spinUntil([&] { return client_->size == Size{800, 600}; }));
}

TEST_F(WindowHost, TexturePublishedFromAnotherThreadIsShownInAFrame) {
  showAndWaitForFirstFrame();
  const auto id = host_->textures().registerTexture();
  // Added on top of the black fill, so the texture's colour can reach the middle of the window
  // only if the published frame is drawn.
  client_->ops.push_back(DrawTexture{{0, 0, 1280, 800}, id, FilterQuality::none});
  const int framesBefore = client_->frames;
  // The thread touches nothing but its own frame and the registry. No requestFrame follows:
  // publishing must itself bring about the next frame.
  std::thread publisher([&] {
    host::Frame frame;
    frame.width = 64;
    frame.height = 40;
    frame.stride = 64 * 4;
    frame.format = host::PixelFormat::rgbx8888;
    for (int i = 0; i < 64 * 40; ++i)
      frame.pixels.insert(frame.pixels.end(), {0x20, 0xc0, 0x40, 0});
    host_->textures().publish(id, std::move(frame));
  });
  // The main thread does not run its loop while it waits here, so publish must return without
  // needing the main thread.
  publisher.join();
  ASSERT_TRUE(spinUntil([&] { return client_->frames > framesBefore; }));
  // The 64 by 40 frame is stretched 20 times each way to fill the window. Being one colour, it
  // gives the same pixel wherever it is sampled.
  EXPECT_EQ(host_->grab().pixel(640, 400), qRgb(0x20, 0xc0, 0x40));
}

TEST_F(WindowHost, TitleAndLeaveRequestsAndClosing) {
  showAndWaitForFirstFrame();
  host_->handlePlatformRequest(ui::SetApplicationTitle{"Quorvane"});
  EXPECT_EQ(host_->window().title(), "Quorvane");
  host_->handlePlatformRequest(ui::SetSystemUiMode{});  // no system bars here: ignored
  host_->handlePlatformRequest(ui::LeaveApplication{});
  // LeaveApplication must leave the window open; the explicit close() below is what hides it.
  EXPECT_TRUE(host_->window().isVisible()) << "a back press at the first page closes nothing";
  host_->close();
  EXPECT_FALSE(host_->window().isVisible());
}

TEST_F(WindowHost, CursorShapeFollowsTheToolkit) {
  host_->setCursor(MouseCursor::text);
  EXPECT_EQ(host_->window().cursor().shape(), Qt::IBeamCursor);
  host_->setCursor(MouseCursor::click);
  EXPECT_EQ(host_->window().cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(WindowHost, MouseBackButtonIsABackRequestAndAPointerDown) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton,
                    Qt::BackButton, Qt::NoModifier);
  send(press);
  // One press has two effects: the back request, and an ordinary pointer down that carries the
  // back button.
  EXPECT_EQ(client_->backs, 1);
  ASSERT_EQ(client_->pointers.size(), 1u);
  EXPECT_EQ(client_->pointers[0].type, ui::PointerEventType::down);
  EXPECT_EQ(client_->pointers[0].buttons, ui::kBackButton);
}

TEST_F(WindowHost, LosingFocusWhilePressedCancels) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  send(press);
  // The button is still down and its release may never reach this window, so the press has to be
  // ended by a cancel with the same pointer id.
  send(out);
  ASSERT_EQ(client_->pointers.size(), 2u);
  EXPECT_EQ(client_->pointers[1].type, ui::PointerEventType::cancel);
  EXPECT_EQ(client_->pointers[1].pointer, client_->pointers[0].pointer);
}

TEST_F(WindowHost, KeysGoToTheToolkitUnlessARouteClaimedThem) {
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QKeyEvent altLeft(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
  send(a);
  ASSERT_EQ(client_->keys.size(), 1u);
  EXPECT_EQ(client_->keys[0].text, "a");

  RecordingSink sink;
  // The route is used through its interface, as the code that claims it would see it.
  host::KeyboardRoute& route = *host_;
  route.claim(sink);
  // The window has not been shown in this test and the sink still gets the key. Once a frame has
  // been presented, what it shows decides, as the next test checks.
  send(a);
  // Still one: a claimed key goes to the sink instead of the toolkit, not to both.
  EXPECT_EQ(client_->keys.size(), 1u);
  ASSERT_EQ(sink.keys.size(), 1u);
  EXPECT_EQ(sink.keys[0].key, ui::Key::character);
  send(altLeft);  // back stays with the navigator
  EXPECT_EQ(client_->backs, 1);
  EXPECT_EQ(sink.keys.size(), 1u);

  // The attribute puts the cursor at position 1, between the two letters of the unfinished text.
  QInputMethodEvent compose("ni", {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 1, 1)});
  send(compose);
  QInputMethodEvent commit;
  // The text enters as UTF-8, passes through Qt's own string type, and must reach the sink as the
  // same bytes.
  commit.setCommitString(QString::fromUtf8("\xe4\xbd\xa0"));
  send(commit);
  // The commit event has no unfinished text of its own, so it counts as a second, empty
  // composition as well as a commit.
  ASSERT_EQ(sink.compositions.size(), 2u);
  EXPECT_EQ(sink.compositions[0].text, "ni");
  EXPECT_EQ(sink.compositions[0].cursor, 1);
  EXPECT_EQ(sink.compositions[1].text, "");  // composition over
  EXPECT_EQ(sink.commits, (std::vector<std::string>{"\xe4\xbd\xa0"}));

  // The sink is a local while the host belongs to the fixture, so the route is given back before
  // the sink goes away. The next key reaches the toolkit again.
  route.release();
  send(a);
  EXPECT_EQ(client_->keys.size(), 2u);
  EXPECT_EQ(sink.keys.size(), 1u);
}

TEST_F(WindowHost, AClaimedRouteGetsNoKeysWhileSomethingCoversTheBrowser) {
  const std::int64_t texture = host_->textures().registerTexture();
  const DrawTexture view{{0, 0, 1280, 800}, texture, FilterQuality::none};
  const FillRect overlay{{0, 0, 1280, 800}, Color{0xFFFFFFFF}};
  RecordingSink sink;
  host::KeyboardRoute& route = *host_;
  route.claim(sink);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  // Swaps the drawn operations and waits for a present that came after the request. Comparing with
  // the earlier count keeps an old frame from ending the wait.
  auto frameShowing = [&](std::vector<PaintOp> ops) {
    client_->ops = std::move(ops);
    const auto before = host_->presentedFrames();
    host_->requestFrame();
    ASSERT_TRUE(spinUntil([&] { return host_->presentedFrames() > before; }));
  };

  showAndWaitForFirstFrame();  // no browser in it at all
  // The first frame holds just the fixture's black fill. The route is claimed but no view is on
  // screen, so Enter goes to the toolkit.
  send(enter);
  frameShowing({view, overlay});
  send(enter);
  EXPECT_EQ(sink.keys.size(), 0u);
  EXPECT_EQ(client_->keys.size(), 2u);
  // The route stayed claimed throughout: uncovering the view is enough for the sink to get keys
  // again, with no new claim.
  frameShowing({view});
  send(enter);
  EXPECT_EQ(sink.keys.size(), 1u);
  frameShowing({view, FillRect{{10, 10, 20, 20}, Color{0xFFFFFFFF}}});  // a corner is enough
  send(enter);
  EXPECT_EQ(sink.keys.size(), 1u);
  // The toolkit got Enter with no view, with the full overlay and with the corner box: three keys.
  // The sink got the one sent to the bare view.
  EXPECT_EQ(client_->keys.size(), 3u);
  route.release();
  host_->textures().unregisterTexture(texture);
}

// Mouse, wheel and key events each replace the whole set of held modifiers with their own, so
// nothing is left over from the event before.
TEST_F(WindowHost, TheLatestInputSaysWhichModifiersAreHeld) {
  const host::KeyboardRoute& route = *host_;
  EXPECT_EQ(route.heldModifiers(), 0);
  QMouseEvent shiftClick(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                         Qt::LeftButton, Qt::ShiftModifier);
  send(shiftClick);
  EXPECT_EQ(route.heldModifiers(), ui::kShiftModifier);
  QWheelEvent ctrlWheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::ControlModifier | Qt::AltModifier, Qt::NoScrollPhase, false);
  send(ctrlWheel);
  EXPECT_EQ(route.heldModifiers(), ui::kControlModifier | ui::kAltModifier);
  // Control is released while Meta is reported as held. The Control and Alt taken from the wheel
  // event must both be gone afterwards.
  QKeyEvent metaUp(QEvent::KeyRelease, Qt::Key_Control, Qt::MetaModifier);
  send(metaUp);
  EXPECT_EQ(route.heldModifiers(), ui::kMetaModifier);
}

TEST_F(WindowHost, MinimisingAndShowingAgainAreToldOnce) {
  std::vector<host::WindowShown> told;
  // Set before the window is first shown, so the expected list also proves that the first showing
  // is not told.
  host_->setShowingListener([&](host::WindowShown s) { told.push_back(s); });
  showAndWaitForFirstFrame();
  host_->window().setWindowState(Qt::WindowMinimized);
  host_->window().setWindowState(Qt::WindowMinimized);
  // Maximised and normal both count as shown. Four state changes therefore give two calls: one for
  // the first minimise and one for leaving it.
  host_->window().setWindowState(Qt::WindowMaximized);
  host_->window().setWindowState(Qt::WindowNoState);
  EXPECT_EQ(told, (std::vector<host::WindowShown>{host::WindowShown::minimised,
                                                  host::WindowShown::shown}));
}

TEST_F(WindowHost, GainingAndLosingTheDesktopsFocusAreTold) {
  std::vector<host::WindowFocus> told;
  host_->setActivityListener([&](host::WindowFocus a) { told.push_back(a); });
  showAndWaitForFirstFrame();
  host_->window().requestActivate();
  // Activation is a request to the window system, so the test waits for each change before asking
  // for the next; otherwise a step might be skipped and not be told.
  ASSERT_TRUE(spinUntil([&] { return host_->window().isActive(); }));
  QWindow other;
  other.resize(50, 50);
  other.show();
  other.requestActivate();
  ASSERT_TRUE(spinUntil([&] { return !host_->window().isActive(); }));
  host_->window().requestActivate();
  ASSERT_TRUE(spinUntil([&] { return host_->window().isActive(); }));
  EXPECT_EQ(told, (std::vector<host::WindowFocus>{host::WindowFocus::focused,
                                                  host::WindowFocus::unfocused,
                                                  host::WindowFocus::focused}));
}

TEST_F(WindowHost, TheMouseLeavingTheWindowIsTold) {
  int left = 0;
  host_->setPointerLeaveListener([&] { ++left; });
  QEvent leave(QEvent::Leave);
  send(leave);
  EXPECT_EQ(left, 1);
  QEvent enter(QEvent::Enter);
  send(enter);
  // Still one: coming back into the window is not told through this listener.
  EXPECT_EQ(left, 1);
}

// Parses the strings as URLs, so escapes such as %20 are still in place when the host turns them
// into paths.
void setUrls(QMimeData& data, const QStringList& urls) {
  QList<QUrl> list;
  for (const QString& url : urls) list.push_back(QUrl(url));
  data.setUrls(list);
}

TEST_F(WindowHost, FileDragsAskTheListenerWhichAnswersForTheDrop) {
  std::vector<host::FileDrag> asked;
  host::DropAnswer answer = host::DropAnswer::accepted;
  // Returns whatever answer holds at that moment, since it is captured by reference. The loop
  // below changes it before sending each event.
  host_->setFileDragListener([&](const host::FileDrag& drag) {
    asked.push_back(drag);
    return answer;
  });
  QMimeData files;
  // The web address is dropped from the list while the two local files keep their order, and %20
  // becomes a space in the path.
  setUrls(files, {"file:///tmp/a.txt", "https://a.example/x", "file:///tmp/b%20c.txt"});
  const std::vector<std::string> paths{"/tmp/a.txt", "/tmp/b c.txt"};
  // The source offers three actions, so the check on dropAction shows that the host settles on a
  // copy.
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

  // One event with the answer to give and the drag the listener should be told of. The event comes
  // from a function so that it is made fresh, not yet accepted or refused, just before it is sent.
  struct Step {
    host::DropAnswer answer;
    std::function<std::unique_ptr<QDropEvent>()> event;
    host::FileDrag told;
  };
  const Step steps[] = {
      {host::DropAnswer::accepted,
       [&] {
         return std::make_unique<QDragEnterEvent>(QPoint(10, 20), offered, &files, Qt::LeftButton,
                                                  Qt::NoModifier);
       },
       {host::DragStep::enter, {10, 20}, paths}},
      {host::DropAnswer::refused,
       [&] {
         return std::make_unique<QDragMoveEvent>(QPoint(30, 40), offered, &files, Qt::LeftButton,
                                                 Qt::NoModifier);
       },
       {host::DragStep::over, {30, 40}, paths}},
      {host::DropAnswer::accepted,
       [&] {
         return std::make_unique<QDragMoveEvent>(QPoint(50, 60), offered, &files, Qt::LeftButton,
                                                 Qt::NoModifier);
       },
       {host::DragStep::over, {50, 60}, paths}},
      {host::DropAnswer::accepted,
       [&] {
         // The half unit checks that a drop position is not rounded to whole units on its way to
         // the listener.
         return std::make_unique<QDropEvent>(QPointF(50.5, 60), offered, &files, Qt::NoButton,
                                             Qt::NoModifier);
       },
       {host::DragStep::drop, {50.5, 60}, paths}},
      {host::DropAnswer::refused,
       [&] {
         return std::make_unique<QDropEvent>(QPointF(1, 2), offered, &files, Qt::NoButton,
                                             Qt::NoModifier);
       },
       {host::DragStep::drop, {1, 2}, paths}},
  };
  for (const Step& step : steps) {
    answer = step.answer;
    auto event = step.event();
    send(*event);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), step.told);
    const bool accepted = step.answer == host::DropAnswer::accepted;
    EXPECT_EQ(event->isAccepted(), accepted) << static_cast<int>(step.told.step);
    // Refusing must also clear the action, because the drag's source reads it to learn what became
    // of the files.
    EXPECT_EQ(event->dropAction(), accepted ? Qt::CopyAction : Qt::IgnoreAction);
  }
  // The listener was asked once per event, also for the move that followed a refusal: a refused
  // step does not end the drag.
  EXPECT_EQ(asked.size(), std::size(steps));

  QDragLeaveEvent leave;
  send(leave);
  ASSERT_EQ(asked.size(), std::size(steps) + 1);
  // Leaving tells neither a position nor files.
  EXPECT_EQ(asked.back(), (host::FileDrag{host::DragStep::leave, {}, {}}));
}

TEST_F(WindowHost, DragsWithoutLocalFilesOrACopyAreRefusedWithoutAsking) {
  int asked = 0;
  host_->setFileDragListener([&](const host::FileDrag&) {
    ++asked;
    return host::DropAnswer::accepted;
  });
  QStringList tooMany;
  // The <= makes one file more than the limit.
  for (std::size_t i = 0; i <= host::kMaxDraggedFiles; ++i) {
    tooMany.push_back(QString("file:///tmp/f%1").arg(i));
  }
  // The data is filled in by a function because QMimeData can't be copied into a table.
  struct Case {
    const char* why;
    std::function<void(QMimeData&)> fill;
    Qt::DropActions offered;
  };
  // Each case fails for one reason: plain text that merely looks like a file address, no local
  // file, a file on a named host, too many files, or no copy among the offered actions.
  const Case cases[] = {
      {"text", [](QMimeData& d) { d.setText("file:///tmp/a.txt"); }, Qt::CopyAction},
      {"web addresses", [](QMimeData& d) { setUrls(d, {"https://a.example/a.txt"}); },
       Qt::CopyAction},
      {"another machine's file", [](QMimeData& d) { setUrls(d, {"file://server/a.txt"}); },
       Qt::CopyAction},
      {"more files than the limit", [&](QMimeData& d) { setUrls(d, tooMany); }, Qt::CopyAction},
      {"a source that only moves", [](QMimeData& d) { setUrls(d, {"file:///tmp/a.txt"}); },
       Qt::MoveAction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QMimeData data;
    c.fill(data);
    QDragEnterEvent enter(QPoint(5, 5), c.offered, &data, Qt::LeftButton, Qt::NoModifier);
    send(enter);
    EXPECT_FALSE(enter.isAccepted());
    // Sent even though the enter was refused, so move and drop are each shown to make the check
    // for themselves.
    QDragMoveEvent move(QPoint(6, 6), c.offered, &data, Qt::LeftButton, Qt::NoModifier);
    send(move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(6, 6), c.offered, &data, Qt::NoButton, Qt::NoModifier);
    send(drop);
    EXPECT_FALSE(drop.isAccepted());
  }
  // The listener would have accepted, so the refusals came from the host alone.
  EXPECT_EQ(asked, 0);

  // With no listener, files are refused too.
  host_->setFileDragListener(nullptr);
  QMimeData files;
  setUrls(files, {"file:///tmp/a.txt"});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  send(enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(WindowHost, ThePresentedFrameSaysWhichViewIsWhere) {
  const std::int64_t texture = host_->textures().registerTexture();
  // No frame has been presented yet, so there is nothing to find at any point.
  EXPECT_FALSE(host_->shownTextures().at({300, 200}));
  client_->ops = {DrawTexture{{200, 100, 600, 400}, texture, FilterQuality::none},
                  FillRect{{700, 400, 100, 100}, Color{0xFFFFFFFF}}};
  showAndWaitForFirstFrame();
  // The view spans 200 to 800 across and 100 to 500 down, so the point (300, 200) is inside it and
  // clear of the box.
  const auto seen = host_->shownTextures().at({300, 200});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->textureId, texture);
  EXPECT_EQ(seen->rect, (Rect{200, 100, 600, 400}));
  // The point (750, 450) lies in the view too, but the box drawn later covers 700 to 800 by 400 to
  // 500 and hides it.
  EXPECT_FALSE(host_->shownTextures().at({750, 450}));  // under the window's own box
  EXPECT_FALSE(host_->shownTextures().at({100, 50}));
  host_->textures().unregisterTexture(texture);
}

TEST_F(WindowHost, InputMethodsAreOnlyEnabledForAClaimedRoute) {
  // Asks the way Qt's input method support does, with a query event that the window fills in.
  auto enabled = [&] {
    QInputMethodQueryEvent q(Qt::ImEnabled);
    send(q);
    return q.value(Qt::ImEnabled).toBool();
  };
  EXPECT_FALSE(enabled());
  RecordingSink sink;
  host_->claim(sink);
  EXPECT_TRUE(enabled());
  // Releasing must turn input methods off again, and it also comes before the sink goes out of
  // scope.
  host_->release();
  EXPECT_FALSE(enabled());
}

TEST_F(WindowHost, InputMethodsAskForTheCaretWhereTheFrameShowsIt) {
  const std::int64_t texture = host_->textures().registerTexture();
  auto caretRect = [&] {
    QInputMethodQueryEvent q(Qt::ImCursorRectangle);
    send(q);
    return q.value(Qt::ImCursorRectangle).toRectF();
  };
  auto frameShowing = [&](std::vector<PaintOp> ops) {
    client_->ops = std::move(ops);
    const auto before = host_->presentedFrames();
    host_->requestFrame();
    ASSERT_TRUE(spinUntil([&] { return host_->presentedFrames() > before; }));
  };
  const DrawTexture view{{200, 100, 600, 400}, texture, FilterQuality::none};
  showAndWaitForFirstFrame();
  RecordingSink sink;
  host_->claim(sink);
  // The caret is given in the view's own coordinates, before any frame has shown the view; the
  // host has to remember it until then.
  host_->showCaret(texture, Rect{30, 40, 1, 18});
  frameShowing({view});
  // The view's corner is added to the caret: 200 + 30 = 230 and 100 + 40 = 140.
  EXPECT_EQ(caretRect(), QRectF(230, 140, 1, 18));
  // The view moved: the caret with it.
  frameShowing({DrawTexture{{0, 60, 600, 400}, texture, FilterQuality::none}});
  // Now 0 + 30 = 30 and 60 + 40 = 100, with no new showCaret call: the place follows from the
  // presented frame.
  EXPECT_EQ(caretRect(), QRectF(30, 100, 1, 18));
  // An empty caret hides it even though the view is still on screen.
  host_->showCaret(texture, std::nullopt);
  frameShowing({view});
  EXPECT_TRUE(caretRect().isNull());
  host_->showCaret(texture, Rect{30, 40, 1, 18});
  frameShowing({view});
  // The caret was set and its view shown again, so the null rectangle that follows comes from the
  // release alone, without another frame.
  host_->release();
  EXPECT_TRUE(caretRect().isNull());
  host_->textures().unregisterTexture(texture);
}

}  // namespace
}  // namespace qv::desktop
