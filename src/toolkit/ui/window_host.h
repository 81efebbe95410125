#pragma once

// The seam between the toolkit and the window that shows it. The desktop implements
// WindowHost; the toolkit's UI runtime implements WindowClient and is driven by the host.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "toolkit/graphics/display_list.h"
#include "toolkit/graphics/mouse_cursor.h"
#include "toolkit/graphics/text_style.h"
#include "toolkit/ui/pointer_event.h"
#include "toolkit/ui/semantics_tree.h"

namespace qv::ui {

// Requests the application makes of the platform. A host ignores those it has no use for.
struct LeaveApplication {};
struct SetApplicationTitle {
  std::string title;
};
enum class SystemUiMode { edgeToEdge, immersive, leanBack };
struct SetSystemUiMode {
  SystemUiMode mode = SystemUiMode::edgeToEdge;
};
enum class Brightness { light, dark };
struct SetOverlayStyle {
  graphics::Color statusBarColor;
  Brightness statusBarIconBrightness = Brightness::dark;
  graphics::Color navigationBarColor;
  Brightness navigationBarIconBrightness = Brightness::dark;
};
using PlatformRequest =
    std::variant<LeaveApplication, SetApplicationTitle, SetSystemUiMode, SetOverlayStyle>;

enum class KeyEventType { down, repeat, up };
enum class Key {
  unknown,
  tab,
  enter,
  space,
  escape,
  backspace,
  left,
  right,
  up,
  down,
  home,
  end,
  character,
  // Named keys the toolkit itself does not use; the browser gets them.
  del,
  insert,
  pageUp,
  pageDown,
  shift,
  control,
  alt,
  meta,
  capsLock,
  numLock,
  scrollLock,
  contextMenu,
  printScreen,
  pause,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  f13,
  f14,
  f15,
  f16,
  f17,
  f18,
  f19,
  f20,
  f21,
  f22,
  f23,
  f24,
  audioVolumeMute,
  audioVolumeDown,
  audioVolumeUp,
  mediaPlayPause,
  mediaStop,
  mediaTrackNext,
  mediaTrackPrevious,
  browserBack,
  browserForward,
  browserRefresh
};
inline constexpr int kShiftModifier = 1;
inline constexpr int kControlModifier = 2;
inline constexpr int kAltModifier = 4;
inline constexpr int kMetaModifier = 8;

struct KeyEvent {
  KeyEvent() = default;
  KeyEvent(KeyEventType type, Key key, int modifiers = 0, std::string text = {})
      : type(type), key(key), modifiers(modifiers), text(std::move(text)) {}

  KeyEventType type = KeyEventType::down;
  Key key = Key::unknown;
  int modifiers = 0;
  std::string text;  // UTF-8 text the key produces, if any
  // The character the key stands for even when Ctrl, Alt or Meta leave `text` empty ("a" for
  // Ctrl+A); empty for named keys.
  std::string character;
  // The physical key by its UI Events code name ("KeyA", "ShiftLeft", "Numpad1"); empty when
  // the window system does not say.
  std::string code;
  // The window system's own number for the key (an X11 key code); 0 when unknown.
  int nativeCode = 0;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Asks for WindowClient::drawFrame at the window's next opportunity. Repeated requests
  // before that frame are one request.
  virtual void requestFrame() = 0;
  // Shows a finished frame.
  virtual void present(const graphics::DisplayList& frame) = 0;
  virtual graphics::TextMeasurer& textMeasurer() = 0;
  virtual void setCursor(graphics::MouseCursor cursor) = 0;
  virtual void handlePlatformRequest(const PlatformRequest& request) = 0;
  // The window's semantics changed while an assistive client listens (a first tree after it
  // starts to). A host without accessibility interfaces ignores it.
  virtual void updateSemantics(const SemanticsUpdate& update) { (void)update; }
  // The size in pixels of an image asset by name; absent when there is no such asset.
  virtual std::optional<graphics::Size> imagePixelSize(const std::string& asset) {
    (void)asset;
    return std::nullopt;
  }
};

class WindowClient {
 public:
  virtual ~WindowClient() = default;
  // Runs one frame: animations, rebuilds, layout, paint, present, then after-frame callbacks.
  virtual void drawFrame() = 0;
  virtual void setWindowMetrics(graphics::Size logicalSize, double devicePixelRatio,
                                graphics::Insets safeArea) = 0;
  virtual void dispatchPointer(const PointerEvent& event) = 0;
  // True when the toolkit used the key.
  virtual bool dispatchKey(const KeyEvent& event) = 0;
  // The system's back request (a back button or gesture).
  virtual void requestBack() = 0;
  // An assistive client started or stopped listening: the toolkit builds its semantics only
  // while one does.
  virtual void setAssistiveClients(AssistiveClients clients) { (void)clients; }
  // A reader asked a node of the last tree for an action; false when the node is gone or
  // has no such action.
  virtual bool performSemanticsAction(std::int64_t id, SemanticsAction action) {
    (void)id, (void)action;
    return false;
  }
};

}  // namespace qv::ui
