#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser_plugin/chromium/engine_session.h"
#include "browser_plugin/chromium/file_choosing.h"
#include "browser_plugin/chromium/frame_decoder.h"
#include "browser_plugin/chromium/input_mapping.h"
#include "browser_plugin/chromium/js_dialogs.h"
#include "browser_plugin/chromium/new_windows.h"
#include "browser_plugin/chromium/page_accessibility.h"
#include "browser_plugin/chromium/page_drag.h"
#include "browser_plugin/chromium/page_input.h"
#include "browser_plugin/chromium/page_navigation.h"
#include "browser_plugin/chromium/page_reports.h"
#include "browser_plugin/chromium/page_set_up.h"
#include "browser_plugin/chromium/page_window.h"
#include "browser_plugin/chromium/top_navigations.h"
#include "browser_plugin/common/page_prompts.h"
#include "host/file_drag.h"
#include "host/keyboard.h"
#include "host/window_state.h"
#include "protocol/commands.h"
#include "protocol/wire_enums.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/value.h"
#include "toolkit/graphics/geometry.h"

namespace qv::browser_plugin {

// A page's size in logical pixels.
struct PageSize {
  int width = 800;
  int height = 600;
};

// One browser instance: a page target in a window of its own, the commands of its channel
// applied to it, and what the engine reports about it turned into the instance's events.
// Survives its engine: attach() builds the page again, with the same settings, on a new one.
class PageInstance final : public host::KeyboardSink,
                           public std::enable_shared_from_this<PageInstance> {
 public:
  struct Hooks {
    // A press on the page: it wants the keyboard.
    std::function<void(PageInstance&)> pressed;
    // One of its JavaScript dialogs came on screen (true) or went (false).
    std::function<void(PageInstance&, bool shown)> dialogShown;
    // The ui::k*Modifier bits held with the window's latest input.
    std::function<int()> modifiers;
    // A copy or cut in the page: the value of its "clipboard" report.
    std::function<void(const json&)> copied;
    // The script of a paste from the desktop's clipboard, if there is one to make.
    std::function<std::optional<std::string>()> paste;
    // The page's caret moved, came or went.
    std::function<void(PageInstance&)> caret;
    // The page entered full screen (true) or left it (false), or the user's Escape took it out.
    std::function<void(PageInstance&, bool fullScreen)> fullScreen;
    // The size of the window's monitor in logical pixels; absent when not known.
    std::function<std::optional<PageSize>()> screenSize;
    // The page's accessibility tree changed or went.
    std::function<void(PageInstance&)> semanticsChanged;
  };

  // What the page's requests of the user go to.
  struct Asking {
    PagePrompts prompts;
    // True for the service's own addresses.
    std::function<bool(const std::string& url)> ownAddress;
  };

  // firstSize: what the page is made at until the view gives its size.
  PageInstance(std::int64_t textureId, FrameDecoder& decoder, Hooks hooks, Asking asking = {},
               PageSize firstSize = {});
  ~PageInstance() override;

  std::int64_t textureId() const { return textureId_; }
  bool isFullScreen() const { return fullScreen_; }
  // The user left full screen (Escape): the page is asked to leave it, and counts as out.
  void leaveFullScreen();
  const std::string& targetId() const { return targetId_; }
  bool isAttached() const { return engine_ != nullptr; }

  // Makes the page on the engine, held at birth; it waits for neither the page's renderer nor
  // the permission denials. The page stays held until the next loadUrl(), which lets it run
  // once the engine took the denials and confirmed its set-up and every script and setting
  // the shell gave it: so even its first document has them all.
  runtime::Pending<void> attach(std::shared_ptr<EngineSession> engine);
  // The engine went away: the page is gone with it, which the shell sees as a load error.
  void engineGone();
  // Closes the page; the instance is done.
  void close();

  // The events channel's sink while the shell listens.
  void setSink(std::optional<channels::EventSink> sink) { sink_ = std::move(sink); }
  // One event map of common/events.h.
  void emit(const channels::Value& event);

  // Commands of the instance channel. They require an attached page.
  runtime::Pending<void> loadUrl(const std::string& url);
  runtime::Pending<std::string> addScript(const std::string& source);
  runtime::Pending<void> setBackgroundColor(std::uint32_t argb);
  void setContextMenus(protocol::ContextMenus menus) { contextMenus_ = menus; }
  void setPopupPolicy(protocol::PopupPolicy policy) { newWindows_->setPolicy(policy); }
  protocol::PopupPolicy popupPolicy() const { return newWindows_->policy(); }
  // When the user last clicked, touched or typed in the page, while that counts.
  std::optional<runtime::TimePoint> activatedAt() const { return newWindows_->activatedAt(); }
  runtime::Pending<void> goBack();
  runtime::Pending<void> setSize(double width, double height, double scale);
  void setCursorPos(double x, double y);
  void setPointerButton(protocol::PointerButton button, protocol::ButtonState state);
  void setPointerUpdate(const protocol::command::SetPointerUpdate& update);
  void setScrollDelta(double dx, double dy);
  // The mouse went off the page's view.
  void pointerLeft();
  void setWindowShown(host::WindowShown shown);
  void setWindowFocus(host::WindowFocus focus);
  // Files dragged over the page's view, in its own pixels; refused while there is no page to
  // take them (none made yet, the engine gone, the instance closed), and for a drag that holds
  // no files or is off the page, which leaves it.
  host::DropAnswer fileDrag(const host::FileDrag& drag);
  // Takes keyboard focus away from whatever the page focused.
  void blurPage();
  // The page's size in logical pixels: the view's once it has one, else the first page's.
  graphics::Size viewSize() const;
  // The page's own accessibility tree is read only while assistive clients listen.
  void setAssistiveClients(ui::AssistiveClients clients);
  // Null while there is none.
  const ui::SemanticsTree* semantics() const;
  bool performSemanticsAction(std::int64_t nodeId, ui::SemanticsAction action);

  // host::KeyboardSink: the keyboard while the page holds focus.
  void key(const ui::KeyEvent& event) override;
  void commitText(const std::string& text) override;
  void composition(const host::Composition& composition) override;

  // A new window this page opened; the policy decides.
  void newWindow(const std::string& targetId, const std::string& sessionId, const std::string& url);
  bool ownsFrame(const std::string& frameId) const { return navigation_->ownsFrame(frameId); }
  // Where the page's caret is, as its frames last reported it.
  const std::optional<graphics::Rect>& caret() const { return caret_; }

  // Waited for after start and after a resize before a frame is forced.
  static constexpr runtime::Duration kFrameWait = std::chrono::milliseconds(300);

 private:
  SessionSetUp setUpFor(SessionSetUp::Scope scope) const;
  // Learns the page's window, then gives it the size the view asked for meanwhile.
  void findWindow(const std::shared_ptr<EngineSession>& engine);
  // Lets a held page run and loads the address the shell asked for. A set-up the engine refused
  // leaves the page unusable, which the shell hears as a load error.
  runtime::Pending<void> release();
  void navigate(const std::string& url);
  runtime::Pending<json> settle(const std::string& method, json params);
  void handleEvent(const std::string& sessionId, const std::string& method, const json& params);
  // Its frames no longer go to the decoder.
  void leaveFrames();
  void refreshHistory();
  // A command the page refuses for a moment between two documents, tried until it settles.
  runtime::Pending<json> callOnSettledPage(std::string method, json params);
  // The current entry becomes the first of the history: the engine's blank one goes.
  void startHistoryHere();
  void childAttached(const json& params);
  void expectFrame();
  void send(const std::string& method, json params);
  runtime::Pending<json> call(const std::string& method, json params);

  // An element of the page is in full screen, as the page's own document says.
  void setFullScreen(bool fullScreen);

  const std::int64_t textureId_;
  bool fullScreen_ = false;
  FrameDecoder& decoder_;
  Hooks hooks_;
  std::optional<channels::EventSink> sink_;

  const PageSize firstSize_;
  bool closed_ = false;
  // Settings that a new engine gets again.
  double width_ = 0;
  double height_ = 0;
  double scale_ = 1;
  std::optional<std::uint32_t> background_;
  std::vector<std::string> scripts_;
  protocol::ContextMenus contextMenus_ = protocol::ContextMenus::shown;

  // The page on the current engine.
  std::shared_ptr<EngineSession> engine_;
  std::string targetId_;
  std::string sessionId_;
  std::set<std::string> childSessions_;
  std::int64_t windowId_ = -1;
  HeldPage held_;
  std::unique_ptr<JsDialogs> dialogs_;
  std::unique_ptr<NewWindows> newWindows_;
  std::unique_ptr<TopNavigations> topNavigations_;
  std::unique_ptr<FileChoosing> files_;
  std::unique_ptr<PageWindow> window_;
  std::unique_ptr<PageNavigation> navigation_;
  std::unique_ptr<PageReports> reports_;

  host::WindowShown shown_ = host::WindowShown::shown;

  std::unique_ptr<PageKeyboard> keyboard_;
  std::unique_ptr<PagePointer> pointer_;
  std::unique_ptr<PageDrag> drag_;
  std::optional<graphics::Rect> caret_;
  std::unique_ptr<PageAccessibility> accessibility_;
};

}  // namespace qv::browser_plugin
