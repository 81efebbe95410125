/*
 * Feeds window messages straight into a Win32WindowHost, or lets real Win32 calls and the event
 * loop do it, and checks what comes out. Keys, text, pointers and frames land in one Log shared by
 * the fake toolkit client and the fake keyboard sink, so a test can compare both the route and the
 * order. Other effects are read from listeners or from the real window through the Win32 API. A
 * test that calls loop_.run() must first arrange its end, by a posted close, Alt+F4 or quit(), or
 * it would hang.
 */
#include "desktop/win32/win32_window_host.h"

#include <gtest/gtest.h>
#include <ole2.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/windows/com_object.h"

namespace qv::desktop {
namespace {

// Everything the window told the toolkit and the sink, in order.
struct Log {
  std::vector<std::string> lines;
};

// Enumerators are written as numbers, so "2/12/0/a" is type 2, key 12, no modifiers, text "a".
// Reordering either enumeration changes the strings the tests expect.
std::string describe(const ui::KeyEvent& k) {
  return std::to_string(static_cast<int>(k.type)) + "/" + std::to_string(static_cast<int>(k.key)) +
         "/" + std::to_string(k.modifiers) + "/" + k.text;
}

class Client final : public ui::WindowClient {
 public:
  explicit Client(Log& log) : log_(log) {}
  void drawFrame() override {
    log_.lines.push_back("frame");
    // Calling an empty std::function throws, and most tests leave this one unset.
    if (onFrame) onFrame();
  }
  std::function<void()> onFrame;
  void setWindowMetrics(graphics::Size size, double ratio, graphics::Insets) override {
    // Kept out of the log, so that resizing does not disturb the comparisons of whole logs.
    metrics = {size, ratio};
  }
  void dispatchPointer(const ui::PointerEvent& e) override {
    log_.lines.push_back("pointer " + std::to_string(static_cast<int>(e.type)));
  }
  bool dispatchKey(const ui::KeyEvent& event) override {
    log_.lines.push_back("toolkit key " + describe(event));
    return true;
  }
  void requestBack() override { log_.lines.push_back("back"); }
  std::pair<graphics::Size, double> metrics;

 private:
  Log& log_;
};

class Sink final : public host::KeyboardSink {
 public:
  explicit Sink(Log& log) : log_(log) {}
  void key(const ui::KeyEvent& event) override {
    log_.lines.push_back("sink key " + describe(event));
  }
  void commitText(const std::string& text) override { log_.lines.push_back("sink text " + text); }
  void composition(const host::Composition& c) override {
    log_.lines.push_back("sink composition " + c.text);
  }

 private:
  Log& log_;
};

class Measurer final : public graphics::TextMeasurer {
 public:
  graphics::Size measure(const std::string&, const graphics::TextStyle&, double) override {
    return {};
  }
};

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
// the Alt flag in bit 29, and for a release both the previous-state and transition bits, 30 and
// 31. keyBits(0x1e) is 0x001e0001, and its release 0xc01e0001. A scan code above 0xff would spill
// into the extended-key flag, bit 24.
LPARAM keyBits(int scanCode, bool alt = false, bool up = false) {
  std::uint32_t bits = 1 | (static_cast<std::uint32_t>(scanCode) << 16);
  if (alt) bits |= 1u << 29;
  if (up) bits |= 3u << 30;
  return static_cast<LPARAM>(bits);
}

class Win32Host : public ::testing::Test {
 protected:
  // The body runs after all members are built, so host_ and client_ exist here although they are
  // declared below.
  Win32Host() { host_.setClient(client_); }
  Win32EventLoop loop_;
  Measurer measurer_;
  // Declared before client_ and sink_, which keep references to it. Likewise loop_ and measurer_
  // come before host_, so the host is destroyed first.
  Log log_;
  Client client_{log_};
  Sink sink_{log_};
  Win32WindowHost host_{loop_, measurer_};
};

// The keys of Alt+Left, a key with its character, and a character outside the basic plane,
// once for the toolkit and once for a claimed sink.
TEST_F(Win32Host, KeysAndCharactersGoWhereTheRouteSays) {
  auto typeAll = [&] {
    host_.handleMessage(WM_KEYDOWN, 'A', keyBits(0x1e));
    host_.handleMessage(WM_CHAR, 'a', keyBits(0x1e));
    host_.handleMessage(WM_KEYUP, 'A', keyBits(0x1e, false, true));
    // A surrogate pair arrives as two messages. The first half gives no line of its own; with the
    // second it makes 0x10000 + (0x3d << 10) + 0x200 = 0x1f600, which is f0 9f 98 80 in UTF-8.
    host_.handleMessage(WM_CHAR, 0xd83d, 0);
    host_.handleMessage(WM_CHAR, 0xde00, 0);
    host_.handleMessage(WM_CHAR, 0x0d, 0);  // Enter's character is not text
    host_.handleMessage(WM_SYSKEYDOWN, VK_LEFT, keyBits(0x4b, true));
  };
  typeAll();
  host_.claim(sink_);
  typeAll();
  // After the release the next character must reach the toolkit again, as the last two expected
  // lines show.
  host_.release();
  host_.handleMessage(WM_CHAR, 'b', 0);
  // For the toolkit a character becomes a key down and a key up that both carry the text; for the
  // sink it is a single commit. Alt+Left asks to go back on either route and is not reported as a
  // key.
  const std::vector<std::string> want = {
      "toolkit key 0/0/0/",
      "toolkit key 0/12/0/a",
      "toolkit key 2/12/0/a",
      "toolkit key 2/0/0/",
      "toolkit key 0/12/0/\xf0\x9f\x98\x80",
      "toolkit key 2/12/0/\xf0\x9f\x98\x80",
      "back",
      "sink key 0/0/0/",
      "sink text a",
      "sink key 2/0/0/",
      "sink text \xf0\x9f\x98\x80",
      "back",
      "toolkit key 0/12/0/b",
      "toolkit key 2/12/0/b",
  };
  EXPECT_EQ(log_.lines, want);
}

TEST_F(Win32Host, InputMethodMessagesOnlyComposeForASink) {
  host_.handleMessage(WM_IME_ENDCOMPOSITION, 0, 0);
  EXPECT_TRUE(log_.lines.empty());
  host_.claim(sink_);
  host_.handleMessage(WM_IME_ENDCOMPOSITION, 0, 0);
  // The composition handed over has no text, so the line ends right after the space.
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"sink composition "}));
}

// The browser views follow the window: hidden while it is minimised, told when it moves and
// when the pointer leaves it.
TEST_F(Win32Host, MinimisingRestoringMovingAndLeavingAreToldOnce) {
  std::vector<std::string> told;
  host_.setShowingListener([&](host::WindowShown shown) {
    told.push_back(shown == host::WindowShown::minimised ? "minimised" : "shown");
  });
  host_.setMoveListener([&] { told.push_back("moved"); });
  host_.setPointerLeaveListener([&] { told.push_back("left"); });
  host_.handleMessage(WM_MOUSELEAVE, 0, 0);
  // The window was not minimised before, so this size change is no news to the showing listener.
  host_.handleMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
  host_.handleMessage(WM_SIZE, SIZE_MINIMIZED, 0);
  host_.handleMessage(WM_SIZE, SIZE_MINIMIZED, 0);
  host_.handleMessage(WM_MOVE, 0, MAKELPARAM(10, 20));
  // Leaving the minimised state counts as shown even when the window comes back maximised. The
  // restore that follows goes from one visible state to another and adds nothing.
  host_.handleMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1920, 1000));
  host_.handleMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
  EXPECT_EQ(told, (std::vector<std::string>{"left", "minimised", "moved", "shown"}));
  // The listeners refer to the local vector, which is gone before the fixture destroys host_.
  // Clearing them also lets the messages below prove that an empty listener is not called.
  host_.setShowingListener(nullptr);
  host_.setMoveListener(nullptr);
  host_.setPointerLeaveListener(nullptr);
  host_.handleMessage(WM_SIZE, SIZE_MINIMIZED, 0);
  host_.handleMessage(WM_MOVE, 0, 0);
  host_.handleMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(told.size(), 4u);
}

TEST_F(Win32Host, MouseMessagesReachTheToolkitAndBadOnesAreIgnored) {
  host_.handleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  // The high word names the extra button, and Win32 defines 1 and 2, not 9.
  host_.handleMessage(WM_XBUTTONDOWN, MAKEWPARAM(0, 9), MAKELPARAM(10, 10));
  // All bits set puts the pointer at (-1, -1), and the wheel has turned by zero.
  host_.handleMessage(WM_MOUSEWHEEL, 0, ~LPARAM{0});
  // A DPI of zero would give a scale of zero. The next two messages carry a null pointer where
  // Windows passes a structure, so the host must check before reading it.
  host_.handleMessage(WM_DPICHANGED, MAKEWPARAM(0, 0), 0);
  host_.handleMessage(WM_DPICHANGED, MAKEWPARAM(120, 120), 0);
  host_.handleMessage(WM_GETMINMAXINFO, 0, 0);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"pointer " + std::to_string(static_cast<int>(
                                                                   ui::PointerEventType::hover))}));
}

TEST_F(Win32Host, APressHoldsTheMouseUntilItsLastButtonAndEndsWhenAnotherTakesIt) {
  const auto type = [](ui::PointerEventType t) {
    return "pointer " + std::to_string(static_cast<int>(t));
  };
  using T = ui::PointerEventType;
  host_.handleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetCapture(), host_.window());
  // A second button during a press is logged as a move, not as another down. The same holds for
  // releasing one button while the other is still held.
  host_.handleMessage(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(5, 5));
  // The new owner named here is the window itself, so nothing was lost and the press goes on.
  host_.handleMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(host_.window()));
  host_.handleMessage(WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(5, 5));
  // No button is left in wParam, so this release ends the press and gives up the capture.
  host_.handleMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_NE(GetCapture(), host_.window());
  host_.handleMessage(WM_CAPTURECHANGED, 0, 0);  // the one letting go made: not a loss
  host_.handleMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  host_.handleMessage(WM_CAPTURECHANGED, 0, 0);  // taken away: the press is cancelled
  const std::vector<std::string> want = {type(T::down), type(T::move), type(T::move),
                                         type(T::up),   type(T::down), type(T::cancel)};
  EXPECT_EQ(log_.lines, want);
}

TEST_F(Win32Host, ANewDpiScalesTheWindowAndTellsTheToolkit) {
  const double before = client_.metrics.second;
  // Picks a DPI that differs from the current one, so the message is a real change on any screen:
  // at 1.25 it goes to 96, otherwise to 120, which is 120 / 96 = 1.25.
  const UINT dpi = before == 1.25 ? 96 : 120;
  const double scale = dpi / 96.0;
  // Above the minimum size at either scale, within a small screen.
  RECT suggested{40, 30, 40 + 1000, 30 + 800};
  // Windows passes the suggested outer rectangle in lParam, and the window is expected to take
  // exactly that size.
  host_.handleMessage(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  RECT outer{};
  GetWindowRect(host_.window(), &outer);
  EXPECT_EQ(outer.right - outer.left, 1000);
  EXPECT_EQ(outer.bottom - outer.top, 800);
  RECT client{};
  GetClientRect(host_.window(), &client);
  // Exact comparison works because 1.0 and 1.25 have exact binary forms. The sizes below are in
  // logical units: a client area 980 pixels wide at 1.25 is reported as 784.
  EXPECT_EQ(client_.metrics.second, scale);
  EXPECT_DOUBLE_EQ(client_.metrics.first.width, client.right / scale);
  EXPECT_DOUBLE_EQ(client_.metrics.first.height, client.bottom / scale);
}

TEST_F(Win32Host, TheMinimumSizeHoldsTheMinimumClientArea) {
  MINMAXINFO info{};
  host_.handleMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  const double scale = client_.metrics.second;
  // Adjusting an empty rectangle leaves the frame alone: left and top go negative, right and
  // bottom positive, so right - left is the width of both borders together.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, GetDpiForWindow(host_.window()));
  // The tracking size is that of the outer window, so the frame is added to the scaled client
  // minimum. The scaled value is cut to whole pixels before the addition, and the host has to
  // round the same way.
  EXPECT_EQ(info.ptMinTrackSize.x,
            static_cast<LONG>(kMinimumWindowSize.width * scale) + frame.right - frame.left);
  EXPECT_EQ(info.ptMinTrackSize.y,
            static_cast<LONG>(kMinimumWindowSize.height * scale) + frame.bottom - frame.top);
}

TEST_F(Win32Host, FramesAskedForWhileDrawingComeLaterAndRequestsBeforeAFrameAreOne) {
  int depth = 0;
  int deepest = 0;
  int frames = 0;
  client_.onFrame = [&] {
    // If a frame were drawn inside another, depth would reach 2 here and deepest would keep it.
    deepest = std::max(deepest, ++depth);
    ++frames;
    // Two requests in a row must lead to one further frame, not two.
    host_.requestFrame();
    host_.requestFrame();
    host_.present(graphics::DisplayList{{10, 10}, 1, {}});
    // Showing a frame may run the loop: the frame asked for must not draw inside this one.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    // Each frame asks for another, so the loop would never end by itself. The request made in this
    // fourth frame must stay undrawn for the count to hold.
    if (frames == 4) loop_.quit(0);
    --depth;
  };
  host_.show();
  host_.requestFrame();
  EXPECT_EQ(loop_.run(), 0);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(host_.presentedFrames(), 4u);
}

TEST_F(Win32Host, AltF4StillClosesAndAltAloneIsOnlyAKey) {
  host_.show();
  host_.handleMessage(WM_SYSKEYDOWN, VK_MENU, keyBits(0x38, true));
  host_.handleMessage(WM_SYSKEYUP, VK_MENU, keyBits(0x38, false, true));
  // Posted so that the close happens while run() is going; its return shows that Alt+F4 ended the
  // loop, although the client answers true to every key.
  loop_.post([&] { host_.handleMessage(WM_SYSKEYDOWN, VK_F4, keyBits(0x3e, true)); });
  EXPECT_EQ(loop_.run(), 0);
  EXPECT_FALSE(IsWindowVisible(host_.window()));
  // Alt down and up, F4 down: keys for the toolkit too.
  const auto keys = std::count_if(log_.lines.begin(), log_.lines.end(), [](const std::string& l) {
    return l.starts_with("toolkit key");
  });
  EXPECT_EQ(keys, 3);
}

TEST_F(Win32Host, AWindowOpensWhereItWasAndTellsWhereItIsWhenClosed) {
  host_.place({100, 120, 900, 700, true});
  host_.show();
  EXPECT_TRUE(IsZoomed(host_.window()));
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement needs the length filled in beforehand.
  wp.length = sizeof(wp);
  ASSERT_TRUE(GetWindowPlacement(host_.window(), &wp));
  // While the window is maximised this rectangle keeps the bounds it will return to, so the
  // placement survives being opened maximised.
  EXPECT_EQ(wp.rcNormalPosition.left, 100);
  EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 900);
  EXPECT_EQ(host_.placement(), (WindowPlacement{100, 120, 900, 700, true}));
  ShowWindow(host_.window(), SW_RESTORE);
  EXPECT_FALSE(host_.placement().maximised);
  loop_.post([&] { PostMessageW(host_.window(), WM_CLOSE, 0, 0); });
  EXPECT_EQ(loop_.run(), 0);
  // The placement can still be asked for after the loop has ended, and reflects the restore above.
  EXPECT_EQ(host_.placement(), (WindowPlacement{100, 120, 900, 700, false}))
      << "as it was when closed";
}

// A page's full screen: the window fills its monitor without a frame, and comes back as it
// was, maximised or not; what is remembered meanwhile is the window, not the monitor.
TEST_F(Win32Host, FillingTheMonitorForAPageComesBackToTheWindowItWas) {
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    // The same window serves both passes, so each starts by placing it anew.
    host_.place({100, 120, 900, 700, maximised});
    host_.show();
    RECT before{};
    GetWindowRect(host_.window(), &before);
    host_.setFill(host::WindowFill::fullScreen);
    EXPECT_EQ(host_.fill(), host::WindowFill::fullScreen);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(
        GetMonitorInfoW(MonitorFromWindow(host_.window(), MONITOR_DEFAULTTONEAREST), &monitor));
    RECT filled{};
    GetWindowRect(host_.window(), &filled);
    EXPECT_TRUE(EqualRect(&filled, &monitor.rcMonitor)) << "the whole monitor, taskbar included";
    // Both the caption and the sizing border have to be gone, or the window would not cover the
    // monitor cleanly.
    EXPECT_EQ(GetWindowLongPtrW(host_.window(), GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    EXPECT_EQ(host_.placement(), (WindowPlacement{100, 120, 900, 700, maximised}));
    // A repeat must not save the filled window as the state to return to; the checks after going
    // back to windowed would show it.
    host_.setFill(host::WindowFill::fullScreen);  // again: nothing more
    host_.setFill(host::WindowFill::windowed);
    EXPECT_EQ(host_.fill(), host::WindowFill::windowed);
    EXPECT_NE(GetWindowLongPtrW(host_.window(), GWL_STYLE) & WS_CAPTION, 0);
    // IsZoomed returns any nonzero value for true, hence the comparison before matching it with a
    // bool.
    EXPECT_EQ(IsZoomed(host_.window()) != 0, maximised);
    RECT after{};
    GetWindowRect(host_.window(), &after);
    EXPECT_TRUE(EqualRect(&before, &after))
        << before.left << "," << before.top << "," << before.right << "," << before.bottom << " -> "
        << after.left << "," << after.top << "," << after.right << "," << after.bottom;
    EXPECT_EQ(host_.placement(), (WindowPlacement{100, 120, 900, 700, maximised}));
    ShowWindow(host_.window(), SW_RESTORE);
  }
}

// A drop target that takes nothing: only whether the system holds it matters here.
class NoDrops final : public com::ComObject<IDropTarget, IID_IDropTarget> {
 public:
  // The caller owns the one reference the new object starts with, and the test gives it back with
  // Release().
  static IDropTarget* make() { return new NoDrops(); }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
};

TEST_F(Win32Host, TheWindowTakesDragsThroughTheTargetItIsGivenUntilItIsTakenAway) {
  // Registering a drop target needs OLE initialised on this thread; plain COM initialisation is
  // not enough.
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  IDropTarget* first = NoDrops::make();
  IDropTarget* second = NoDrops::make();
  host_.setDropTarget(first);
  // A window can have one drop target, so trying to register another reveals whether the host's is
  // in place.
  EXPECT_EQ(RegisterDragDrop(host_.window(), second), DRAGDROP_E_ALREADYREGISTERED)
      << "the window's drags have their target";
  host_.setDropTarget(second);  // a new target replaces the old one
  host_.setDropTarget(nullptr);
  EXPECT_EQ(RevokeDragDrop(host_.window()), DRAGDROP_E_NOTREGISTERED) << "none after";
  // Release() returns the references left. Zero means the test held the last one, so the
  // registration had dropped its own.
  EXPECT_EQ(first->Release(), 0u) << "the system let go of the first target";
  EXPECT_EQ(second->Release(), 0u) << "and of the second";
  OleUninitialize();
}

TEST_F(Win32Host, AViewsOwnCursorShowsWhereTheViewSaysAndTheNamedOneElsewhere) {
  SetWindowPos(host_.window(), nullptr, 50, 60, 400, 300, SWP_NOZORDER | SWP_SHOWWINDOW);
  POINT inside{30, 40};
  ClientToScreen(host_.window(), &inside);
  // WM_SETCURSOR carries no position, so the real pointer is moved to where the host should find
  // it: client point (30, 40), converted to screen coordinates.
  SetCursorPos(inside.x, inside.y);
  // Loading a system cursor again gives the same shared handle, so cursors can be compared by
  // handle.
  const HCURSOR drawn = LoadCursorW(nullptr, MAKEINTRESOURCEW(32515));
  std::vector<POINT> asked;
  bool viewThere = true;
  host_.setViewCursorSource([&](POINT client) -> HCURSOR {
    asked.push_back(client);
    return viewThere ? drawn : nullptr;
  });
  host_.handleMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(host_.window()),
                      MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), drawn);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].x, 30);
  EXPECT_EQ(asked[0].y, 40);

  viewThere = false;
  // Asks the source again without any mouse message. This is the second of the two calls counted
  // at the end; a null answer falls back to the window's named cursor.
  host_.refreshCursor();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)))
      << "the window's own, named cursor";
  host_.setViewCursorSource(nullptr);
  host_.handleMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(host_.window()),
                      MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(asked.size(), 2u) << "a removed source is not asked";
}

TEST_F(Win32Host, TheTitleIsTheApplicationsAndClosingLeaves) {
  // The title comes as UTF-8 and the window holds UTF-16: these six bytes become four characters.
  host_.handlePlatformRequest(ui::SetApplicationTitle{"Gr\xc3\xbc\xc3\x9f"});
  wchar_t title[16] = {};
  GetWindowTextW(host_.window(), title, 16);
  EXPECT_EQ(std::wstring(title), L"Gr\u00fc\u00df");

  host_.handlePlatformRequest(ui::SetSystemUiMode{});  // nothing on a desktop
  // The close goes through the message queue while the loop runs, as one from the user would.
  loop_.post([&] { PostMessageW(host_.window(), WM_CLOSE, 0, 0); });
  EXPECT_EQ(loop_.run(), 0);
  EXPECT_FALSE(IsWindowVisible(host_.window()));
}

}  // namespace
}  // namespace qv::desktop
