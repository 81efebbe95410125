/*
 * Feeds raw window messages and pointer samples through the input code and compares the toolkit
 * events that come out. Mouse and pointer input takes two steps: a describe function turns one
 * message into a plain input or nothing, and PointerTranslator, which remembers presses and pans,
 * turns inputs into events. Its order of messages therefore matters, and each sequence gets a
 * translator of its own. Keys need one step without memory, while characters go through a decoder
 * that remembers half a surrogate pair. Positions are given at 150 % with the client area at (100,
 * 200), so both the scaling and the origin show in the numbers.
 */
#include "desktop/win32/win32_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::desktop {
namespace {

using T = ui::PointerEventType;
using D = ui::PointerDeviceKind;

// Packs a point as mouse messages do, x in the low word and y in the high one. Going through short
// keeps negative coordinates: -15 is stored as 0xFFF1 and is -15 again when read as a signed word.
LPARAM at(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                    static_cast<WORD>(static_cast<short>(y)));
}

// The wheel's signed turn sits in the high word and the held buttons in the low one; 120 is one
// full notch.
WPARAM wheelWParam(int delta, WORD keys = 0) {
  return MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(delta)));
}

// The parts of a toolkit event a row looks at.
struct Expect {
  T type;
  std::int64_t pointer;
  D kind;
  // Zero also for an up or a cancel, since the buttons are those still held after the event.
  int buttons = 0;
  graphics::Offset position{};
  graphics::Offset delta{};  // scrollDelta for signals, panDelta for pan updates
};

// A sequence of messages fed to one translator, and the complete list of events it must produce.
// An empty list means that the messages come to nothing.
struct Case {
  std::string name;
  std::vector<WindowMessage> messages;
  std::vector<Expect> want;
  bool backRequested = false;
};

// Messages at 150 % with the client area at (100, 200) on the screen.
const MessageContext kContext{1.5, {100, 200}};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  // New for each case: a press or pan left open by one case, such as the forward button that is
  // never released, must not reach the next.
  PointerTranslator translator;
  std::vector<ui::PointerEvent> got;
  bool back = false;
  for (const WindowMessage& m : c.messages) {
    // Messages that describe to nothing are skipped and never reach the translator.
    if (auto input = describeMouseMessage(m, kContext)) {
      Translation t = translator.translate(*input);
      // One message may give several events: the first touchpad step yields both the start of the
      // pan and its first update.
      got.insert(got.end(), t.events.begin(), t.events.end());
      // Gathered over the whole sequence, so the case fails if any message asks to go back when
      // none should.
      back = back || t.backRequested;
    }
  }
  // Stops here on a mismatch, as the loop below indexes both lists with the same counter.
  ASSERT_EQ(got.size(), c.want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    const ui::PointerEvent& e = got[i];
    const Expect& w = c.want[i];
    EXPECT_EQ(e.type, w.type);
    EXPECT_EQ(e.pointer, w.pointer);
    EXPECT_EQ(e.kind, w.kind);
    EXPECT_EQ(e.buttons, w.buttons);
    EXPECT_DOUBLE_EQ(e.position.x, w.position.x);
    EXPECT_DOUBLE_EQ(e.position.y, w.position.y);
    // Only signals carry their movement in scrollDelta. For types without movement the pan delta
    // is expected to be zero, as in the default of Expect.
    const graphics::Offset delta = e.type == T::signal ? e.scrollDelta : e.panDelta;
    EXPECT_DOUBLE_EQ(delta.x, w.delta.x);
    EXPECT_DOUBLE_EQ(delta.y, w.delta.y);
  }
  EXPECT_EQ(back, c.backRequested);
}

TEST(Win32MouseMessages, BecomeToolkitPointerEvents) {
  const auto mouse = kMousePointer;
  const auto pad = kTrackpadPointer;
  const int primary = ui::kPrimaryButton;
  const int secondary = ui::kSecondaryButton;
  // Mouse moves are relative to the client area and only scaled: (30, 60) / 1.5 = (20, 40). Wheel
  // messages carry screen positions, so the origin goes first: (130 - 100) / 1.5 = 20. A notch of
  // 120 scrolls by 100, negative when turned away from the user. Part notches pan with the wheel's
  // sign instead: 12 / 120 * 100 = 10. Between the first button down and the last one up, button
  // changes are moves. A cancel for lost capture keeps the last known position, because that
  // message has none.
  const std::vector<Case> cases = {
      {"a move without buttons hovers, in logical pixels",
       {{WM_MOUSEMOVE, 0, at(30, 60)}},
       {{T::hover, mouse, D::mouse, 0, {20, 40}}}},
      {"a click",
       {{WM_LBUTTONDOWN, MK_LBUTTON, at(3, 6)},
        {WM_MOUSEMOVE, MK_LBUTTON, at(6, 6)},
        {WM_LBUTTONUP, 0, at(6, 6)}},
       {{T::down, mouse, D::mouse, primary, {2, 4}},
        {T::move, mouse, D::mouse, primary, {4, 4}},
        {T::up, mouse, D::mouse, 0, {4, 4}}}},
      {"a second button while the first is held is a move",
       {{WM_LBUTTONDOWN, MK_LBUTTON, at(0, 0)},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, at(0, 0)},
        {WM_LBUTTONUP, MK_RBUTTON, at(0, 0)},
        {WM_RBUTTONUP, 0, at(0, 0)}},
       {{T::down, mouse, D::mouse, primary},
        {T::move, mouse, D::mouse, primary | secondary},
        {T::move, mouse, D::mouse, secondary},
        {T::up, mouse, D::mouse, 0}}},
      {"the middle button",
       {{WM_MBUTTONDOWN, MK_MBUTTON, at(0, 0)}, {WM_MBUTTONUP, 0, at(0, 0)}},
       {{T::down, mouse, D::mouse, ui::kTertiaryButton}, {T::up, mouse, D::mouse, 0}}},
      {"the back button asks to go back",
       {{WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), at(0, 0)},
        {WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), at(0, 0)}},
       {{T::down, mouse, D::mouse, ui::kBackButton}, {T::up, mouse, D::mouse, 0}},
       true},
      {"the forward button",
       {{WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), at(0, 0)}},
       {{T::down, mouse, D::mouse, ui::kForwardButton}}},
      {"positions left of and above the window are negative",
       {{WM_MOUSEMOVE, 0, at(-15, -3)}},
       {{T::hover, mouse, D::mouse, 0, {-10, -2}}}},
      {"a release outside a press is nothing", {{WM_LBUTTONUP, 0, at(0, 0)}}, {}},
      {"losing the capture cancels a press",
       {{WM_LBUTTONDOWN, MK_LBUTTON, at(3, 3)}, {WM_CAPTURECHANGED, 0, 0}},
       {{T::down, mouse, D::mouse, primary, {2, 2}}, {T::cancel, mouse, D::mouse, 0, {2, 2}}}},
      {"leaving the window without a press is nothing",
       {{WM_MOUSEMOVE, 0, at(0, 0)}, {WM_MOUSELEAVE, 0, 0}},
       {{T::hover, mouse, D::mouse}}},
      {"a wheel notch away from the user scrolls up, at the screen position",
       {{WM_MOUSEWHEEL, wheelWParam(120), at(130, 230)}},
       {{T::signal, mouse, D::mouse, 0, {20, 20}, {0, -100}}}},
      {"a wheel notch towards the user scrolls down",
       {{WM_MOUSEWHEEL, wheelWParam(-240), at(100, 200)}},
       {{T::signal, mouse, D::mouse, 0, {0, 0}, {0, 200}}}},
      {"tilting right scrolls right",
       {{WM_MOUSEHWHEEL, wheelWParam(120), at(100, 200)}},
       {{T::signal, mouse, D::mouse, 0, {0, 0}, {100, 0}}}},
      {"a wheel with a button held says so",
       {{WM_MOUSEWHEEL, wheelWParam(120, MK_LBUTTON), at(100, 200)}},
       {{T::signal, mouse, D::mouse, primary, {0, 0}, {0, -100}}}},
      {"a touchpad's part notches pan, and losing the window ends the pan",
       {{WM_MOUSEWHEEL, wheelWParam(12), at(100, 200)},
        {WM_MOUSEWHEEL, wheelWParam(-24), at(100, 200)},
        {WM_MOUSEHWHEEL, wheelWParam(6), at(100, 200)},
        {WM_KILLFOCUS, 0, 0}},
       {{T::panZoomStart, pad, D::trackpad},
        {T::panZoomUpdate, pad, D::trackpad, 0, {0, 0}, {0, 10}},
        {T::panZoomUpdate, pad, D::trackpad, 0, {0, 0}, {0, -20}},
        {T::panZoomUpdate, pad, D::trackpad, 0, {0, 0}, {5, 0}},  // with the wheel's sign
        {T::panZoomEnd, pad, D::trackpad}}},
  };
  for (const Case& c : cases) check(c);
}

// A press gives the page's view (a window inside ours) the keyboard: that is no pointer loss,
// while focus leaving for another window is.
TEST(Win32MouseMessages, FocusMovingIntoTheWindowsOwnViewKeepsThePress) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  HWND view =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 50, 50, window, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
  // The rows rely on three real windows: a null handle would turn a row into the "to no window"
  // one.
  ASSERT_TRUE(window && view && other);
  MessageContext context = kContext;
  // Lets the describer ask whether the window gaining focus lies inside this one; kContext names
  // no window.
  context.window = window;
  struct Row {
    const char* name;
    HWND gaining;
    std::vector<InputKind> want;
  };
  // The release is listed even after a loss, since only the describer runs here and it keeps no
  // press to cancel. Dropping the stray release is the translator's work.
  const Row rows[] = {
      {"into the view", view, {InputKind::mousePress, InputKind::mouseRelease}},
      {"to another window",
       other,
       {InputKind::mousePress, InputKind::pointerLost, InputKind::mouseRelease}},
      {"to no window",
       nullptr,
       {InputKind::mousePress, InputKind::pointerLost, InputKind::mouseRelease}},
  };
  for (const Row& row : rows) {
    std::vector<InputKind> got;
    // wParam of WM_KILLFOCUS is the window that gains the keyboard, or null when there is none.
    for (const WindowMessage& m :
         {WindowMessage{WM_LBUTTONDOWN, MK_LBUTTON, at(3, 6)},
          WindowMessage{WM_KILLFOCUS, reinterpret_cast<WPARAM>(row.gaining), 0},
          WindowMessage{WM_LBUTTONUP, 0, at(3, 6)}}) {
      if (auto input = describeMouseMessage(m, context)) got.push_back(input->kind);
    }
    EXPECT_EQ(got, row.want) << row.name;
  }
  // Destroying the parent below also destroys the view, so only the two top-level windows are
  // named.
  DestroyWindow(other);
  DestroyWindow(window);
}

TEST(Win32MouseMessages, UnknownMessagesAndOutOfRangeParametersAreNothing) {
  // Known messages with impossible parameters are refused like unknown ones: an extra button must
  // be XBUTTON1 or XBUTTON2, and a wheel must have turned. Keys belong to describeKeyMessage and
  // give nothing here.
  const WindowMessage rows[] = {
      {WM_NULL, 0, 0},
      {WM_USER + 5, ~WPARAM{0}, ~LPARAM{0}},
      {WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, 7), at(0, 0)},  // no such extra button
      {WM_XBUTTONUP, MAKEWPARAM(0, 0), at(0, 0)},
      {WM_MOUSEWHEEL, wheelWParam(0), at(0, 0)},  // a wheel that did not turn
      {WM_KEYDOWN, 'A', 0},
  };
  for (const WindowMessage& m : rows) {
    EXPECT_FALSE(describeMouseMessage(m, kContext)) << std::hex << m.message;
  }
  // Unknown bits in the key state are not buttons.
  const auto move = describeMouseMessage({WM_MOUSEMOVE, 0xff80 | MK_SHIFT, at(0, 0)}, kContext);
  // The move itself is still reported; strange bits must not cost the event.
  ASSERT_TRUE(move);
  // The MK_ flags for buttons all lie below 0x80, so neither 0xff80 nor MK_SHIFT contains one of
  // them.
  EXPECT_EQ(move->buttons, 0);
}

// The signature is in the upper three bytes. The lowest byte may vary, so 00 and 80 both match,
// while 56 in place of 57 does not.
TEST(Win32MouseMessages, OnlyMessagesMadeFromTouchOrPenCarryTheirSignature) {
  EXPECT_TRUE(isPromotedFromTouchOrPen(static_cast<LPARAM>(0xFF515700)));
  EXPECT_TRUE(isPromotedFromTouchOrPen(static_cast<LPARAM>(0xFF515780)));
  EXPECT_FALSE(isPromotedFromTouchOrPen(0));
  EXPECT_FALSE(isPromotedFromTouchOrPen(static_cast<LPARAM>(0xFF515600)));
}

// Fills in one pointer sample by hand. The point is in screen pixels, unlike the client
// coordinates of mouse moves. contactSize keeps its default, and the touch test sets it where it
// matters.
PointerSample sample(UINT message, PointerSource source, std::uint32_t id, std::uint32_t flags,
                     POINT screen, double pressure = 0, std::uint32_t penFlags = 0) {
  PointerSample s;
  s.message = message;
  s.source = source;
  s.id = id;
  s.flags = flags;
  s.screen = screen;
  s.pressure = pressure;
  s.penFlags = penFlags;
  return s;
}

// Runs the samples through one translator in order, so that a later sample can continue, end or
// cancel a contact begun by an earlier one. Samples that describe to nothing leave no trace in the
// result, which is why the tests check the count first.
std::vector<ui::PointerEvent> translateSamples(const std::vector<PointerSample>& samples) {
  PointerTranslator translator;
  std::vector<ui::PointerEvent> out;
  for (const PointerSample& s : samples) {
    if (auto in = describePointerSample(s, kContext)) {
      auto t = translator.translate(*in);
      out.insert(out.end(), t.events.begin(), t.events.end());
    }
  }
  return out;
}

TEST(Win32PointerMessages, TouchContactsAreTouchPointers) {
  constexpr std::uint32_t kDown = POINTER_FLAG_INCONTACT | POINTER_FLAG_DOWN;
  // Gives every contact the same pressure and a size of 15 device pixels, which must arrive as 15
  // / 1.5 = 10.
  auto s = [](UINT m, std::uint32_t id, std::uint32_t flags, POINT p) {
    auto r = sample(m, PointerSource::touch, id, flags, p, 0.5);
    r.contactSize = 15;
    return r;
  };
  // Two fingers overlap, with ids 7 and 9. The second goes down before the first is lifted, so
  // events have to be matched to contacts by id and not by order.
  const auto events = translateSamples({
      s(WM_POINTERDOWN, 7, kDown, {115, 230}),
      s(WM_POINTERUPDATE, 7, POINTER_FLAG_INCONTACT, {130, 230}),
      s(WM_POINTERDOWN, 9, kDown, {100, 200}),
      s(WM_POINTERUPDATE, 9, POINTER_FLAG_INRANGE, {100, 200}),  // not touching: nothing
      s(WM_POINTERUP, 7, POINTER_FLAG_UP, {130, 230}),
      s(WM_POINTERCAPTURECHANGED, 9, 0, {0, 0}),
  });
  // Six samples give five events, because the update of contact 9 has no INCONTACT flag.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].type, T::down);
  EXPECT_EQ(events[0].kind, D::touch);
  // Screen to logical: (115 - 100) / 1.5 = 10 and (230 - 200) / 1.5 = 20.
  EXPECT_EQ(events[0].position, (graphics::Offset{10, 20}));
  EXPECT_EQ(events[0].size, 10);
  EXPECT_EQ(events[0].pressure, 0.5);
  EXPECT_EQ(events[1].type, T::move);
  EXPECT_EQ(events[1].pointer, events[0].pointer);
  EXPECT_EQ(events[1].position, (graphics::Offset{20, 20}));
  EXPECT_EQ(events[2].type, T::down);
  // Contacts that are down together need different pointers, or the moves of one finger would drag
  // the other.
  EXPECT_NE(events[2].pointer, events[0].pointer);
  EXPECT_EQ(events[3].type, T::up);
  EXPECT_EQ(events[3].pointer, events[0].pointer);
  // Losing the capture ends only contact 9, by a cancel and not an up, so that it is not taken for
  // a tap.
  EXPECT_EQ(events[4].type, T::cancel);
  EXPECT_EQ(events[4].pointer, events[2].pointer);
}

TEST(Win32PointerMessages, APenIsAStylusOnTheMousePointer) {
  constexpr std::uint32_t kTouching = POINTER_FLAG_INCONTACT | POINTER_FLAG_INRANGE;
  // One pen goes through hover, press, release, a press with the eraser and then the barrel
  // button. A pen in range but not touching hovers, which a finger in the same state does not.
  const auto events = translateSamples({
      sample(WM_POINTERUPDATE, PointerSource::pen, 3, POINTER_FLAG_INRANGE, {100, 200}),
      sample(WM_POINTERDOWN, PointerSource::pen, 3, kTouching, {103, 200}, 0.25),
      sample(WM_POINTERUP, PointerSource::pen, 3, POINTER_FLAG_INRANGE, {103, 200}),
      sample(WM_POINTERDOWN, PointerSource::pen, 3, kTouching, {100, 200}, 2.0, PEN_FLAG_ERASER),
      sample(WM_POINTERUPDATE, PointerSource::pen, 3, kTouching, {100, 200}, 1, PEN_FLAG_BARREL),
  });
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].type, T::hover);
  EXPECT_EQ(events[0].kind, D::stylus);
  EXPECT_EQ(events[1].type, T::down);
  EXPECT_EQ(events[1].pointer, kMousePointer);
  EXPECT_EQ(events[1].buttons, ui::kPrimaryButton);
  EXPECT_EQ(events[1].pressure, 0.25);
  // (103 - 100) / 1.5 = 2 across, and nothing down because 200 is the origin itself.
  EXPECT_EQ(events[1].position, (graphics::Offset{2, 0}));
  EXPECT_EQ(events[2].type, T::up);
  EXPECT_EQ(events[3].type, T::down);
  // The eraser end changes the kind of device, while the position and the press work as before.
  EXPECT_EQ(events[3].kind, D::invertedStylus);
  EXPECT_EQ(events[3].pressure, 1);  // out of range: clamped
  // With the barrel button held the touching pen counts as the secondary button in place of the
  // primary, not as both.
  EXPECT_EQ(events[4].buttons, ui::kSecondaryButton);
}

TEST(Win32PointerMessages, OtherSourcesAndMessagesAreNothing) {
  // Each call has one thing wrong, the source or the message, and is otherwise plausible, so
  // neither check can hide behind the other.
  EXPECT_FALSE(describePointerSample(
      sample(WM_POINTERDOWN, PointerSource::other, 1, POINTER_FLAG_INCONTACT, {0, 0}), kContext));
  EXPECT_FALSE(describePointerSample(
      sample(WM_MOUSEMOVE, PointerSource::touch, 1, POINTER_FLAG_INCONTACT, {0, 0}), kContext));
  EXPECT_FALSE(
      describePointerSample(sample(WM_POINTERWHEEL, PointerSource::pen, 1, 0, {0, 0}), kContext));
}

// Builds the lParam of a key message: a repeat count of 1 in the low word, the scan code from bit
// 16, then flags for an extended key (24), Alt held (29), the key already down (30) and the key
// being let go (31). Letting go of End, scan code 0x4f and extended, gives 0xC14F0001.
LPARAM keyBits(int scanCode, bool extended = false, bool wasDown = false, bool alt = false,
               bool up = false) {
  std::uint32_t bits = 1 | (static_cast<std::uint32_t>(scanCode) << 16);
  if (extended) bits |= 1u << 24;
  if (alt) bits |= 1u << 29;
  // A key being let go was down before, so releases set bit 30 as well, as Windows does. The
  // repeat case sets it without bit 31, and that difference separates a repeat from a release.
  if (wasDown || up) bits |= 1u << 30;
  if (up) bits |= 1u << 31;
  return static_cast<LPARAM>(bits);
}

TEST(Win32KeyMessages, CarryTheKeyItsScanCodeAndModifiers) {
  using K = ui::Key;
  using KT = ui::KeyEventType;
  // modifiers is what the caller passes in and wantModifiers what must come out; they differ where
  // the message itself says that Alt is held.
  struct Row {
    const char* name;
    WindowMessage message;
    int modifiers;
    KT type;
    K key;
    int wantModifiers;
    int virtualKey;
    int scanCode;
    bool extended;
  };
  // Keys without a toolkit name, such as letters and F10, are still reported as unknown, with
  // virtual key and scan code intact. The two Enter keys share a virtual key and scan code, so
  // only the extended flag tells them apart. For system keys Alt is read from bit 29 and not
  // assumed from the message: F10 alone arrives as one with the bit clear.
  const Row rows[] = {
      {"a letter", {WM_KEYDOWN, 'A', keyBits(0x1e)}, 0, KT::down, K::unknown, 0, 'A', 0x1e, false},
      {"held down",
       {WM_KEYDOWN, 'A', keyBits(0x1e, false, true)},
       0,
       KT::repeat,
       K::unknown,
       0,
       'A',
       0x1e,
       false},
      {"let go",
       {WM_KEYUP, 'A', keyBits(0x1e, false, false, false, true)},
       0,
       KT::up,
       K::unknown,
       0,
       'A',
       0x1e,
       false},
      {"tab with shift",
       {WM_KEYDOWN, VK_TAB, keyBits(0x0f)},
       ui::kShiftModifier,
       KT::down,
       K::tab,
       ui::kShiftModifier,
       VK_TAB,
       0x0f,
       false},
      {"enter",
       {WM_KEYDOWN, VK_RETURN, keyBits(0x1c)},
       0,
       KT::down,
       K::enter,
       0,
       VK_RETURN,
       0x1c,
       false},
      {"keypad enter",
       {WM_KEYDOWN, VK_RETURN, keyBits(0x1c, true)},
       0,
       KT::down,
       K::enter,
       0,
       VK_RETURN,
       0x1c,
       true},
      {"space",
       {WM_KEYDOWN, VK_SPACE, keyBits(0x39)},
       0,
       KT::down,
       K::space,
       0,
       VK_SPACE,
       0x39,
       false},
      {"escape",
       {WM_KEYDOWN, VK_ESCAPE, keyBits(0x01)},
       0,
       KT::down,
       K::escape,
       0,
       VK_ESCAPE,
       1,
       false},
      {"backspace",
       {WM_KEYDOWN, VK_BACK, keyBits(0x0e)},
       0,
       KT::down,
       K::backspace,
       0,
       VK_BACK,
       0x0e,
       false},
      {"arrows",
       {WM_KEYDOWN, VK_UP, keyBits(0x48, true)},
       0,
       KT::down,
       K::up,
       0,
       VK_UP,
       0x48,
       true},
      {"",
       {WM_KEYDOWN, VK_DOWN, keyBits(0x50, true)},
       0,
       KT::down,
       K::down,
       0,
       VK_DOWN,
       0x50,
       true},
      {"",
       {WM_KEYDOWN, VK_RIGHT, keyBits(0x4d, true)},
       0,
       KT::down,
       K::right,
       0,
       VK_RIGHT,
       0x4d,
       true},
      {"home",
       {WM_KEYDOWN, VK_HOME, keyBits(0x47, true)},
       ui::kControlModifier,
       KT::down,
       K::home,
       ui::kControlModifier,
       VK_HOME,
       0x47,
       true},
      {"end",
       {WM_KEYUP, VK_END, keyBits(0x4f, true, false, false, true)},
       0,
       KT::up,
       K::end,
       0,
       VK_END,
       0x4f,
       true},
      {"Alt+Left is a system key with Alt in its context bit",
       {WM_SYSKEYDOWN, VK_LEFT, keyBits(0x4b, true, false, true)},
       0,
       KT::down,
       K::left,
       ui::kAltModifier,
       VK_LEFT,
       0x4b,
       true},
      {"F10 alone is a system key without Alt",
       {WM_SYSKEYDOWN, VK_F10, keyBits(0x44)},
       0,
       KT::down,
       K::unknown,
       0,
       VK_F10,
       0x44,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto k = describeKeyMessage(row.message, row.modifiers);
    // Ends the test on a refused message, since the lines below look inside the result.
    ASSERT_TRUE(k);
    EXPECT_EQ(k->event.type, row.type);
    EXPECT_EQ(k->event.key, row.key);
    EXPECT_EQ(k->event.modifiers, row.wantModifiers);
    EXPECT_TRUE(k->event.text.empty());  // text comes from the characters
    EXPECT_EQ(k->virtualKey, row.virtualKey);
    EXPECT_EQ(k->scanCode, row.scanCode);
    EXPECT_EQ(k->extended, row.extended);
  }
}

TEST(Win32KeyMessages, OtherMessagesAndImpossibleKeysAreNothing) {
  // Virtual keys 0 and 0xff and values too large for a byte are refused whole, not cut down to
  // their low byte: 0x1234 must not pass as key 0x34. WM_CHAR carries a character and not a key,
  // so it is left to the decoder.
  const WindowMessage rows[] = {
      {WM_CHAR, 'a', 0},
      {WM_KEYDOWN, 0, 0},
      {WM_KEYDOWN, 0xff, 0},
      {WM_KEYUP, 0x1234, 0},
      {WM_SYSKEYDOWN, ~WPARAM{0}, ~LPARAM{0}},
  };
  for (const WindowMessage& m : rows) {
    EXPECT_FALSE(describeKeyMessage(m, 0)) << std::hex << m.message << " " << m.wParam;
  }
}

TEST(Win32Characters, BecomeUtf8TextWithSurrogatePairsJoined) {
  struct Row {
    const char* name;
    std::vector<WPARAM> units;
    std::vector<std::string> want;
  };
  // A high half waits for the next unit. 0xd83d then 0xde00 join as 0x10000 + (0x3d << 10) + 0x200
  // = U+1F600. Any other unit discards the waiting half: after 0xd83d and 'x' a later 0xde00
  // stands alone and gives nothing. A second high half replaces the first, so it can still pair.
  // Enter, Tab and Backspace also arrive as characters, but the key messages already report them,
  // so they give no text.
  const Row rows[] = {
      {"ascii", {'a', 'B', ' '}, {"a", "B", " "}},
      {"two-byte and three-byte", {0xe9, 0x20ac}, {"\xc3\xa9", "\xe2\x82\xac"}},
      {"a pair is one character", {0xd83d, 0xde00}, {"\xf0\x9f\x98\x80"}},
      {"control characters are not text", {0x0d, 0x09, 0x08, 0x1b, 0x01, 0x7f, 0x85}, {}},
      {"a lone low half is nothing", {0xde00, 'x'}, {"x"}},
      {"a high half before another character is dropped", {0xd83d, 'x', 0xde00}, {"x"}},
      {"two high halves: the second pairs", {0xd83d, 0xd83d, 0xde00}, {"\xf0\x9f\x98\x80"}},
      {"past sixteen bits is nothing and forgets a high half",
       {0xd83d, 0x10000, 0xde00, 'y'},
       {"y"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // New for each row, so a half left waiting by one row cannot pair with the first unit of the
    // next.
    CharacterDecoder decoder;
    std::vector<std::string> got;
    for (WPARAM u : row.units) {
      // A high half returns nothing by itself; the whole character comes out when the low half is
      // fed.
      if (auto text = decoder.feed(u)) got.push_back(*text);
    }
    EXPECT_EQ(got, row.want);
  }
}

}  // namespace
}  // namespace qv::desktop
