#pragma once

// What the channel side needs from one browser instance of the WebView2 runtime, and what the
// instance tells it. The adapter implements BrowserInstance on a composition controller and
// raises InstanceEvents from the runtime's event handlers; every value here is already in the
// runtime's terms (device pixels, its message and flag numbers), so the adapter only copies.
// Operations that the runtime refuses throw HResultError.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browser_plugin/common/page_prompts.h"
#include "browser_plugin/webview2/channels/hresult_error.h"
#include "protocol/commands.h"
#include "protocol/events.h"
#include "toolkit/runtime/pending.h"

namespace qv::browser_plugin::webview2 {

// Device pixels from the instance's top left.
struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct PixelRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

// The runtime's mouse event kinds, which are window message numbers.
enum class MouseEventKind : std::uint32_t {
  move = 0x0200,
  leftButtonDown = 0x0201,
  leftButtonUp = 0x0202,
  leftButtonDoubleClick = 0x0203,
  rightButtonDown = 0x0204,
  rightButtonUp = 0x0205,
  rightButtonDoubleClick = 0x0206,
  middleButtonDown = 0x0207,
  middleButtonUp = 0x0208,
  middleButtonDoubleClick = 0x0209,
  wheel = 0x020A,
  horizontalWheel = 0x020E,
  leave = 0x02A3,
};

// Bits of MouseInput::heldButtons, as the runtime's virtual keys.
inline constexpr std::uint32_t kLeftButtonHeld = 0x1;
inline constexpr std::uint32_t kRightButtonHeld = 0x2;
inline constexpr std::uint32_t kMiddleButtonHeld = 0x10;
// And the modifier keys held with them.
inline constexpr std::uint32_t kShiftHeld = 0x4;
inline constexpr std::uint32_t kControlHeld = 0x8;

struct MouseInput {
  MouseEventKind kind = MouseEventKind::move;
  std::uint32_t heldButtons = 0;
  // Wheel kinds only: 120 is one notch; positive scrolls up, or right for the horizontal one.
  std::int32_t wheelDelta = 0;
  PixelPoint point;
  bool operator==(const MouseInput&) const = default;
};

// The runtime's pointer event kinds (window message numbers).
enum class PointerEventKind : std::uint32_t { update = 0x0245, down = 0x0246, up = 0x0247 };

// Bits of TouchInput::pointerFlags, as the system's pointer flags.
inline constexpr std::uint32_t kPointerInRange = 0x2;
inline constexpr std::uint32_t kPointerInContact = 0x4;
inline constexpr std::uint32_t kPointerPrimary = 0x2000;
inline constexpr std::uint32_t kPointerDown = 0x10000;
inline constexpr std::uint32_t kPointerUpdate = 0x20000;
inline constexpr std::uint32_t kPointerUp = 0x40000;

// One touch contact's change.
struct TouchInput {
  PointerEventKind kind = PointerEventKind::update;
  std::uint32_t pointerId = 0;
  std::uint32_t pointerFlags = 0;
  PixelPoint point;
  PixelRect contact;
  std::uint32_t pressure = 0;  // 0 to 1024
  bool operator==(const TouchInput&) const = default;
};

struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The runtime's permission kinds, by number.
enum class PermissionKind {
  unknown = 0,
  microphone = 1,
  camera = 2,
  geolocation = 3,
  notifications = 4,
  otherSensors = 5,
  clipboardRead = 6,
  multipleAutomaticDownloads = 7,
  fileReadWrite = 8,
  autoplay = 9,
  localFonts = 10,
  midiSystemExclusiveMessages = 11,
  windowManagement = 12,
};

enum class Initiator { page, user };

struct PermissionRequest {
  std::string url;
  PermissionKind kind = PermissionKind::unknown;
  Initiator initiator = Initiator::page;
};

enum class PermissionDecision { allow, deny };

// A navigation of the view's main frame as the runtime announces it.
struct NavigationStart {
  std::string url;
  bool redirect = false;
  // Who started it as the runtime says; a page's script can fake a user's gesture, so alone
  // it lets nothing out.
  Initiator initiator = Initiator::page;
};

enum class NavigationAction {
  proceed,
  cancel,  // the view stays where it was
};

enum class NewWindowAction {
  open,      // the runtime opens it in a window of its own
  suppress,  // nothing opens
};

// A download the page starts, as the runtime announces it.
struct DownloadStart {
  std::string url;
  // The runtime's own choice of path; its file name is what the server or the page suggests.
  std::string suggestedPath;
  std::int64_t totalBytes = 0;  // 0 when not known
};

enum class DownloadAction { proceed, cancel };

// What becomes of a download: saved at resultPath, or cancelled before it starts.
struct DownloadPlan {
  DownloadAction action = DownloadAction::cancel;
  std::string resultPath;
};

enum class DownloadState { inProgress, completed, interrupted };

// How a download that went ahead is doing.
struct DownloadReport {
  DownloadState state = DownloadState::inProgress;
  std::string url;
  std::string path;  // where it is written
  std::int64_t bytesReceived = 0;
  std::int64_t totalBytes = 0;
};

// What an instance reports. The instance holds it weakly: it may go first.
class InstanceEvents {
 public:
  virtual ~InstanceEvents() = default;

  virtual NavigationAction navigationStarting(const NavigationStart& start) = 0;
  virtual void sourceChanged(const std::string& url) = 0;
  // The runtime's web error status number when the navigation failed; absent when it succeeded.
  virtual void navigationCompleted(std::optional<std::int64_t> webErrorStatus) = 0;
  virtual void historyChanged(protocol::HistoryChanged history) = 0;
  virtual void titleChanged(const std::string& title) = 0;
  virtual void securityStateChanged(const std::string& state) = 0;
  // The system cursor id the runtime shows (an IDC_ number); 0 when it is not a system one.
  virtual void cursorChanged(std::uint32_t systemCursorId) = 0;
  virtual void webMessageReceived(const std::string& json) = 0;
  // The user pressed a back key in the page (the Back key, Alt+Left).
  virtual void backRequested() = 0;
  // The user pressed Escape in the page.
  virtual void escapePressed() = 0;
  // A message larger than the protocol's limit, of this many bytes, was dropped.
  virtual void webMessageTooLarge(std::size_t bytes) = 0;
  virtual void fullScreenChanged(protocol::FullScreen state) = 0;
  virtual void focusChanged(protocol::Focus state) = 0;
  // The page starts a download; the runtime's own download UI never shows.
  virtual DownloadPlan downloadStarting(const DownloadStart& start) = 0;
  // A download that went ahead moved on; cancel stops it.
  virtual DownloadAction downloadChanged(const DownloadReport& report) = 0;
  // The page's process or the browser's failed; the shell shows an error.
  virtual void processFailed() = 0;
  // A runtime call inside an event handler failed.
  virtual void failed(const HResultError& error) = 0;
  // The page asks for a window; for a suppressed one the channel side may load the address
  // itself.
  virtual NewWindowAction newWindowRequested(const std::string& url, Initiator initiator) = 0;
  // Always completes, with the shell's answer or the plugin's default.
  virtual runtime::Pending<PermissionDecision> permissionRequested(
      const PermissionRequest& request) = 0;
  // The page opened a script dialog and waits. Always completes, with the user's answer or
  // the plugin's own.
  virtual runtime::Pending<JsDialogAnswer> scriptDialogOpening(const JsDialogRequest& request) = 0;
};

// One browser instance. Destroying it closes it; destroying it before it is ready fails
// ready().
class BrowserInstance {
 public:
  virtual ~BrowserInstance() = default;

  // Completes when the instance takes commands; fails with HResultError when it could not be
  // made.
  virtual runtime::Pending<void> ready() = 0;

  virtual void navigate(const std::string& url) = 0;
  virtual void goBack() = 0;
  // The runtime's id for the script.
  virtual runtime::Pending<std::string> addScriptOnDocumentCreated(const std::string& source) = 0;
  virtual void setBackgroundColor(std::uint32_t argb) = 0;
  virtual void setDefaultContextMenus(protocol::ContextMenus menus) = 0;
  virtual void setBounds(PixelSize size, double rasterizationScale) = 0;
  virtual void sendMouse(const MouseInput& input) = 0;
  virtual void sendTouch(const TouchInput& input) = 0;
  // Gives the page the keyboard while the window is the active one; otherwise, and without a
  // running browser, nothing happens.
  virtual void takeFocus() = 0;
  // Hands the keyboard back to the window.
  virtual void releaseFocus() = 0;
};

// The runtime as a whole.
class BrowserRuntime {
 public:
  virtual ~BrowserRuntime() = default;
  // The installed runtime's version; absent when there is none.
  virtual std::optional<std::string> version() = 0;
  virtual std::unique_ptr<BrowserInstance> createInstance(std::int64_t textureId,
                                                          std::weak_ptr<InstanceEvents> events) = 0;
};

// Where the window shows instances: an id per instance, by which the view names it.
class TextureSlots {
 public:
  virtual ~TextureSlots() = default;
  virtual std::int64_t reserve() = 0;
  virtual void release(std::int64_t id) = 0;
};

}  // namespace qv::browser_plugin::webview2
