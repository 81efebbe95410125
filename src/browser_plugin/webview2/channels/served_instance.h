#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browser_plugin/common/download_gate.h"
#include "browser_plugin/common/new_window_rule.h"
#include "browser_plugin/common/page_dialogs.h"
#include "browser_plugin/webview2/channels/browser_instance.h"
#include "browser_plugin/webview2/channels/download_folder.h"
#include "browser_plugin/webview2/channels/mouse_input.h"
#include "browser_plugin/webview2/channels/touch_input.h"
#include "host/window_state.h"
#include "protocol/commands.h"
#include "protocol/wire_enums.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/messenger.h"

namespace qv::browser_plugin::webview2 {

// One instance on its two channels: the commands of its instance channel applied to the
// instance, and what the instance reports sent as events while the shell listens.
// What the desktop around the views offers them; each part may be absent.
struct Desktop {
  // The service's own addresses, to which the views' navigations are kept; absent keeps none.
  std::function<bool(const std::string& url)> ownAddress = nullptr;
  // The desktop's default browser, which gets a foreign http(s) address the user clicked in a
  // page; absent lets none out.
  std::function<void(const std::string& url)> openExternally = nullptr;
  // The shell's own back handling, for the back keys the user presses in a page.
  std::function<void()> requestBack = nullptr;
  // The modifier keys held now (ui::kShiftModifier, ui::kControlModifier bits), which mouse
  // and wheel input carry; absent: none.
  std::function<int()> heldModifiers = nullptr;
  // The runtime told of a cursor change, also one the page drew itself, which has no name
  // for the shell to show: the window shows the page's own cursor where it is seen.
  std::function<void()> cursorChanged = nullptr;
  // Fills the window's monitor for a page in full screen, and back; absent leaves the window.
  std::function<void(host::WindowFill)> fillWindow = nullptr;
  // The app's dialogs, which show the pages' script dialogs; absent answers them as a
  // browser without anyone to ask.
  DialogPresenter* dialogs = nullptr;
  // Where downloads land, and who tells the user of them; without a folder every download is
  // refused.
  DownloadFolder* downloads = nullptr;
  DownloadNotices* downloadNotices = nullptr;
};

class ServedInstance final : public InstanceEvents {
 public:
  // ownAddress: true for the service's own addresses; with it, a navigation of the view to
  // any other address is cancelled before it is sent (there is no default browser to hand
  // it to here yet). Null lets every navigation through.
  // fullScreen: the page entered full screen (true) or left it (false), or the user's Escape
  // took the window out; may be null.
  ServedInstance(channels::Endpoint& native, std::int64_t textureId, Desktop desktop = {},
                 std::function<void(bool fullScreen)> fullScreen = nullptr);
  ServedInstance(const ServedInstance&) = delete;
  ServedInstance& operator=(const ServedInstance&) = delete;

  std::int64_t textureId() const { return textureId_; }
  // Set once, right after construction.
  void setInstance(std::unique_ptr<BrowserInstance> instance) { instance_ = std::move(instance); }
  BrowserInstance& instance() { return *instance_; }
  bool hasFocus() const { return focus_ == protocol::Focus::gained; }
  // The keyboard is this view's from when its page takes it until the shell reclaims it, also
  // while the window is not active: the view gets it back when the window does.
  bool ownsKeyboard() const { return ownsKeyboard_; }
  void giveKeyboard();
  // The pointer left the window: the page hears it leave.
  void pointerLeft();
  void reclaimKeyboard();

  // Starts serving both channels; the handlers hold this weakly.
  void serve(const std::shared_ptr<ServedInstance>& self);
  // Also drops the events sink; the channels are free for another instance after it.
  void unserve();

  // Applies one call of the instance channel. Bad arguments fail with TypeError, a runtime
  // refusal with the error reply of its HRESULT.
  runtime::Pending<channels::Value> handle(const channels::MethodCall& call);

  // InstanceEvents
  NavigationAction navigationStarting(const NavigationStart& start) override;
  void sourceChanged(const std::string& url) override;
  void navigationCompleted(std::optional<std::int64_t> webErrorStatus) override;
  void historyChanged(protocol::HistoryChanged history) override;
  void titleChanged(const std::string& title) override;
  void securityStateChanged(const std::string& state) override;
  void cursorChanged(std::uint32_t systemCursorId) override;
  void webMessageReceived(const std::string& json) override;
  void webMessageTooLarge(std::size_t bytes) override;
  void backRequested() override;
  void escapePressed() override;
  void fullScreenChanged(protocol::FullScreen state) override;
  void focusChanged(protocol::Focus state) override;
  DownloadPlan downloadStarting(const DownloadStart& start) override;
  DownloadAction downloadChanged(const DownloadReport& report) override;
  void processFailed() override;
  void failed(const HResultError& error) override;
  NewWindowAction newWindowRequested(const std::string& url, Initiator initiator) override;
  runtime::Pending<PermissionDecision> permissionRequested(
      const PermissionRequest& request) override;
  runtime::Pending<JsDialogAnswer> scriptDialogOpening(const JsDialogRequest& request) override;

 private:
  struct Apply;

  runtime::Pending<channels::Value> apply(const protocol::InstanceCommand& command);
  void emit(const channels::Value& event);
  bool userActivated(Initiator initiator) const;
  // Mouse input as the runtime takes it: with the modifier keys held now.
  void sendMouse(MouseInput input);
  void setFullScreen(bool fullScreen);
  // Refuses a download before it starts, telling the user why.
  DownloadPlan refuseDownload(const std::string& url, const std::string& why);
  void openOutside(const std::string& url);

  channels::Endpoint& native_;
  const std::int64_t textureId_;
  const Desktop desktop_;
  const std::function<void(bool)> fullScreenChanged_;
  bool fullScreen_ = false;
  // The user's last press in the page, which lets at most one address out.
  UserActivation activation_;
  std::unique_ptr<BrowserInstance> instance_;
  std::optional<channels::EventSink> sink_;
  protocol::PopupPolicy popupPolicy_ = protocol::kDefaultPopupPolicy;
  MouseTracker mouse_;
  TouchTracker touch_;
  protocol::Focus focus_ = protocol::Focus::lost;
  bool ownsKeyboard_ = false;
  std::string cursor_;
  // A download started since the last navigation started.
  bool downloadInNavigation_ = false;
  // The user's press that the navigation under way started from: a navigation that turns
  // into a download still has it, while a new document never does.
  std::optional<runtime::TimePoint> navigationActivation_;
  DownloadGate downloadGate_;
  PageDialogs dialogs_{desktop_.dialogs, nullptr};
};

}  // namespace qv::browser_plugin::webview2
