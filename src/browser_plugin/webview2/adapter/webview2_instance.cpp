/*
 * Runs one browser drawn into a composition visual, and makes it anew after a failure. create()
 * builds the controllers asynchronously, and State::attach sets them up and only then lets them
 * serve. State holds what outlives a browser: the settings, the visual, the recovery stage and the
 * URL to load next. Setters store their value first and pass it on only to a serving browser, so
 * attach can apply it later. Commands that need a browser go through live(), which throws when
 * none serves. After a failure, navigate() is what starts the next browser.
 */
#include "browser_plugin/webview2/adapter/webview2_instance.h"

#include <utility>

#include "platform/windows/wide_text.h"

namespace qv::browser_plugin::webview2 {
namespace {

using platform::windows_platform::wideFromUtf8;

// ERROR_INVALID_STATE, 5023, as an HRESULT: 0x8007139F. live() throws it.
constexpr HRESULT kNotRunning = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// Each step needs the object of the one before: environment, composition controller, plain
// controller, web view. The coroutine can be suspended at both co_awaits, so the caller gets a
// Pending and the finished set arrives through it later.
runtime::Pending<Controllers> makeControllers(EnvironmentSource::Created environment, HWND window) {
  Controllers made;
  ComPtr<ICoreWebView2Environment> created = co_await environment;
  made.environment = query<ICoreWebView2Environment3>(created, IID_ICoreWebView2Environment3,
                                                      "Composition hosting");
  runtime::Completer<ComPtr<ICoreWebView2CompositionController>> done;
  check(
      made.environment->CreateCoreWebView2CompositionController(
          window,
          makeCom<CompositionControllerCreated>(done, "Creating the composition controller").get()),
      "CreateCoreWebView2CompositionController");
  made.composition = co_await done.pending();
  made.controller =
      query<ICoreWebView2Controller>(made.composition, IID_ICoreWebView2Controller, "Controller");
  check(made.controller->get_CoreWebView2(made.webView.put()), "get_CoreWebView2");
  co_return made;
}

void close(const Controllers& controllers) {
  // A browser whose process died may refuse to close; it is gone either way.
  if (controllers.controller) controllers.controller->Close();
}

// Subscribes the handlers of the runtime's events. They are given the listener and the recovery
// stage weakly, so a late event does not keep the instance's state alive. A failed subscription
// throws, and create() then closes the browser, which drops those already made.
void listen(const Controllers& made, const std::weak_ptr<InstanceEvents>& events,
            const std::weak_ptr<Recovery>& recovery) {
  // Closing the controller ends every subscription, so the tokens are not kept.
  EventRegistrationToken token{};
  ICoreWebView2& view = *made.webView.get();
  check(view.add_NavigationStarting(makeCom<NavigationStarting>(events).get(), &token),
        "add_NavigationStarting");
  check(view.add_NavigationCompleted(makeCom<NavigationCompleted>(events).get(), &token),
        "add_NavigationCompleted");
  check(view.add_SourceChanged(makeCom<SourceChanged>(events).get(), &token), "add_SourceChanged");
  check(view.add_HistoryChanged(makeCom<HistoryChanged>(events).get(), &token),
        "add_HistoryChanged");
  check(view.add_DocumentTitleChanged(makeCom<DocumentTitleChanged>(events).get(), &token),
        "add_DocumentTitleChanged");
  check(view.add_WebMessageReceived(makeCom<WebMessageReceived>(events).get(), &token),
        "add_WebMessageReceived");
  check(view.add_ContainsFullScreenElementChanged(makeCom<FullScreenChanged>(events).get(), &token),
        "add_ContainsFullScreenElementChanged");
  check(view.add_ProcessFailed(makeCom<ProcessFailed>(events, recovery).get(), &token),
        "add_ProcessFailed");
  check(view.add_NewWindowRequested(makeCom<NewWindowRequested>(events).get(), &token),
        "add_NewWindowRequested");
  check(view.add_PermissionRequested(makeCom<PermissionRequested>(events).get(), &token),
        "add_PermissionRequested");
  check(view.add_ScriptDialogOpening(makeCom<ScriptDialogOpening>(events).get(), &token),
        "add_ScriptDialogOpening");
  check(made.composition->add_CursorChanged(makeCom<CursorChanged>(events).get(), &token),
        "add_CursorChanged");
  check(made.controller->add_GotFocus(makeCom<FocusChanged>(events, protocol::Focus::gained).get(),
                                      &token),
        "add_GotFocus");
  check(made.controller->add_LostFocus(makeCom<FocusChanged>(events, protocol::Focus::lost).get(),
                                       &token),
        "add_LostFocus");
  check(made.controller->add_MoveFocusRequested(makeCom<MoveFocusRequested>(events).get(), &token),
        "add_MoveFocusRequested");
  check(made.controller->add_AcceleratorKeyPressed(makeCom<AcceleratorKeyPressed>(events).get(),
                                                   &token),
        "add_AcceleratorKeyPressed");
  // Runtimes older than downloads' events simply report none.
  if (auto withDownloads = made.webView.tryQuery<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
    check(withDownloads->add_DownloadStarting(makeCom<DownloadStarting>(events).get(), &token),
          "add_DownloadStarting");
  }
}

// Splits 0xAARRGGBB into bytes in the order A, R, G, B: 0xFF336699 gives FF, 33, 66, 99. The casts
// drop the higher bits.
void applyBackground(const Controllers& live, std::uint32_t argb) {
  auto controller = query<ICoreWebView2Controller2>(live.controller, IID_ICoreWebView2Controller2,
                                                    "Background colour");
  COREWEBVIEW2_COLOR color{static_cast<BYTE>(argb >> 24), static_cast<BYTE>(argb >> 16),
                           static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb)};
  check(controller->put_DefaultBackgroundColor(color), "put_DefaultBackgroundColor");
}

// What a browser offers its user and this app does not: developer tools, its own dialogs, the
// status bar, the zoom control, objects of the host in the page's scripts, the browser's own
// keys (reload, find, print, zoom, back and forward; the editing keys stay) and swipe
// navigation.
void turnOffBrowserTools(const Controllers& live) {
  ComPtr<ICoreWebView2Settings> settings;
  check(live.webView->get_Settings(settings.put()), "get_Settings");
  check(settings->put_AreDevToolsEnabled(FALSE), "put_AreDevToolsEnabled");
  check(settings->put_IsStatusBarEnabled(FALSE), "put_IsStatusBarEnabled");
  check(settings->put_IsZoomControlEnabled(FALSE), "put_IsZoomControlEnabled");
  check(settings->put_AreHostObjectsAllowed(FALSE), "put_AreHostObjectsAllowed");
  // The pages' dialogs are the app's own (ScriptDialogOpening).
  check(settings->put_AreDefaultScriptDialogsEnabled(FALSE), "put_AreDefaultScriptDialogsEnabled");
  // A runtime older than these settings has no way to turn them off.
  if (auto keys = settings.tryQuery<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
    check(keys->put_AreBrowserAcceleratorKeysEnabled(FALSE),
          "put_AreBrowserAcceleratorKeysEnabled");
  }
  if (auto swipe = settings.tryQuery<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6)) {
    check(swipe->put_IsSwipeNavigationEnabled(FALSE), "put_IsSwipeNavigationEnabled");
  }
}

void applyContextMenus(const Controllers& live, protocol::ContextMenus menus) {
  ComPtr<ICoreWebView2Settings> settings;
  check(live.webView->get_Settings(settings.put()), "get_Settings");
  check(settings->put_AreDefaultContextMenusEnabled(menus == protocol::ContextMenus::shown),
        "put_AreDefaultContextMenusEnabled");
}

// Right and bottom are edges, not sizes: origin (10, 20) with size 300 by 200 gives {10, 20, 310,
// 220}.
RECT viewRect(const ViewSettings& view) {
  return {view.origin.x, view.origin.y, view.origin.x + view.size.width,
          view.origin.y + view.size.height};
}

void applyPlacement(const Controllers& live, const ViewSettings& view) {
  auto controller = query<ICoreWebView2Controller3>(live.controller, IID_ICoreWebView2Controller3,
                                                    "Rasterization scale");
  // The view's scale comes from the shell's layout, not from the monitor.
  check(controller->put_ShouldDetectMonitorScaleChanges(FALSE),
        "put_ShouldDetectMonitorScaleChanges");
  check(controller->put_RasterizationScale(view.rasterizationScale), "put_RasterizationScale");
  check(live.controller->put_Bounds(viewRect(view)), "put_Bounds");
}

void applyVisibility(const Controllers& live, Visibility visibility) {
  check(live.controller->put_IsVisible(visibility == Visibility::shown), "put_IsVisible");
}

bool pressesAButton(MouseEventKind kind) {
  switch (kind) {
    case MouseEventKind::leftButtonDown:
    case MouseEventKind::rightButtonDown:
    case MouseEventKind::middleButtonDown:
      return true;
    default:
      return false;
  }
}

void moveFocusInto(const Controllers& live) {
  check(live.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), "MoveFocus");
}

}  // namespace

// Owned by the instance through a shared pointer, so that the callbacks of create() can hold it
// weakly and notice that the instance is gone. It stays while browsers come and go.
struct WebView2Instance::State {
  State(std::shared_ptr<CompositionHost> host, std::weak_ptr<InstanceEvents> events)
      : events(std::move(events)), visual(std::move(host)) {}

  // Sets up a new browser and then puts it into service. A throw on the way leaves controllers
  // empty, so a half set up browser does not serve; create() closes it and calls fail(). The first
  // browser and one made anew both take this path.
  void attach(const Controllers& made) {
    check(made.composition->put_RootVisualTarget(visual.target()), "put_RootVisualTarget");
    // The tree shows the new target only once committed.
    visual.commit();
    listen(made, events, recovery);
    turnOffBrowserTools(made);
    if (settings.backgroundArgb) applyBackground(made, *settings.backgroundArgb);
    if (settings.contextMenus) applyContextMenus(made, *settings.contextMenus);
    applyPlacement(made, settings);
    applyVisibility(made, settings.visibility);
    for (const auto& script : settings.scripts) replayScript(made, script);
    // Taken out before the call, so the browser after this one does not load it again.
    if (auto url = std::exchange(pendingUrl, std::nullopt)) {
      check(made.webView->Navigate(wideFromUtf8(*url).c_str()), "Navigate");
    }
    // Only a browser set up in full serves commands.
    controllers = made;
    *recovery = Recovery::none;
    // Already completed when the browser was made anew, and it settles only once.
    if (!ready.isCompleted()) ready.complete();
  }

  // A script that a browser made anew must run too; its id is nobody's any more.
  void replayScript(const Controllers& made, const std::string& source) {
    runtime::Completer<std::string> done;
    check(made.webView->AddScriptToExecuteOnDocumentCreated(
              wideFromUtf8(source).c_str(), makeCom<ScriptAdded>(done, "Adding the script").get()),
          "AddScriptToExecuteOnDocumentCreated");
    // Nobody awaits this script, so a late failure goes to the listener as an event; the weak
    // pointer keeps the callback from extending the listener's life.
    done.pending().then([](const std::string&) {},
                        [weak = events](std::exception_ptr error) { report(weak, error); });
  }

  // Sends a failure to whoever can hear it. The first browser's goes to ready(), whose callers are
  // still waiting; a later one has no waiter, so it becomes an event.
  void fail(std::exception_ptr error) {
    if (!ready.isCompleted()) {
      ready.completeError(error);
      return;
    }
    // Making the browser anew failed: the next navigation tries again.
    *recovery = Recovery::recreate;
    report(events, error);
  }

  // Rethrows the error to find its type: an HResultError goes out as it is, anything else as
  // E_UNEXPECTED. Does nothing once the listener is gone.
  static void report(const std::weak_ptr<InstanceEvents>& weak, std::exception_ptr error) {
    auto events = weak.lock();
    if (!events) return;
    try {
      std::rethrow_exception(error);
    } catch (const HResultError& e) {
      events->failed(e);
    } catch (...) {
      events->failed(HResultError(static_cast<std::int32_t>(E_UNEXPECTED), "Making the browser"));
    }
  }

  void closeControllers() {
    // Emptied before Close runs, so whatever Close calls back into finds no serving browser, and a
    // second call does nothing.
    if (controllers) close(*std::exchange(controllers, std::nullopt));
  }

  // The controllers while they serve: none once the browser process died with them, so that
  // no call reaches a closed controller.
  const Controllers* serving() const {
    // Points into the optional, so it is valid only until closeControllers().
    return controllers && *recovery == Recovery::none ? &*controllers : nullptr;
  }

  std::weak_ptr<InstanceEvents> events;
  // Shared because the ProcessFailed handler gets a weak pointer to it. Moves from recreate to
  // recreating in navigate(), and to none in attach().
  std::shared_ptr<Recovery> recovery = std::make_shared<Recovery>(Recovery::none);
  runtime::Completer<void> ready;
  std::optional<Controllers> controllers;
  std::optional<std::string> pendingUrl;
  // What a new browser is set up from, so that it matches the one it replaces.
  ViewSettings settings;
  ViewVisual visual;
};

WebView2Instance::WebView2Instance(std::shared_ptr<EnvironmentSource> environment,
                                   std::shared_ptr<CompositionHost> host,
                                   std::weak_ptr<InstanceEvents> events)
    : environment_(std::move(environment)),
      host_(host),
      state_(std::make_shared<State>(std::move(host), std::move(events))) {
  create();
}

// Waiters on ready() get E_ABORT instead of no answer at all. A browser still being made is closed
// by create()'s callback when it arrives, since the state is gone by then.
WebView2Instance::~WebView2Instance() {
  if (!state_->ready.isCompleted()) {
    state_->ready.completeError(std::make_exception_ptr(
        HResultError(static_cast<std::int32_t>(E_ABORT), "Making the browser")));
  }
  state_->closeControllers();
}

void WebView2Instance::create() {
  std::weak_ptr<State> weak = state_;
  makeControllers(environment_->get(), host_->window())
      .then(
          [weak](const Controllers& made) {
            auto state = weak.lock();
            // The instance was destroyed meanwhile and this browser has no other owner, so it is
            // closed here.
            if (!state) return close(made);
            try {
              state->attach(made);
            } catch (const HResultError&) {
              // attach() did not store these controllers, so closeControllers() would not reach
              // them.
              close(made);
              state->fail(std::current_exception());
            }
          },
          [weak, environment = environment_](std::exception_ptr error) {
            // A controller that could not be made leaves its environment unusable: the next
            // attempt starts a new one.
            environment->discard();
            if (auto state = weak.lock()) state->fail(error);
          });
}

// For calls that mean nothing without a browser. The reference leads into the state and must not
// be kept across navigate(), which may close the controllers.
const Controllers& WebView2Instance::live() const {
  const Controllers* serving = state_->serving();
  if (!serving) throw HResultError(kNotRunning, "The browser is not running");
  return *serving;
}

runtime::Pending<void> WebView2Instance::ready() {
  return state_->ready.pending();
}

// Doubles as the way to bring a failed browser back. With recreate it starts a new one and parks
// the URL, with recreating it only replaces the parked URL, and with none it navigates directly.
// Asking for A and then B during one re-creation loads only B.
void WebView2Instance::navigate(const std::string& url) {
  State& state = *state_;
  switch (*state.recovery) {
    case Recovery::recreate:
      *state.recovery = Recovery::recreating;
      // The stage is changed first, so that navigations from here on wait for this browser instead
      // of starting another.
      state.closeControllers();
      environment_->discard();
      state.pendingUrl = url;
      create();
      return;
    case Recovery::recreating:
      state.pendingUrl = url;
      return;
    case Recovery::none:
      check(live().webView->Navigate(wideFromUtf8(url).c_str()), "Navigate");
      return;
  }
}

void WebView2Instance::goBack() {
  check(live().webView->GoBack(), "GoBack");
}

// Registers the source with the serving browser and answers later with the script's id. It throws
// at once when no browser serves, unlike the setters below, so a script is never stored ahead of
// one.
runtime::Pending<std::string> WebView2Instance::addScriptOnDocumentCreated(
    const std::string& source) {
  runtime::Completer<std::string> done;
  check(live().webView->AddScriptToExecuteOnDocumentCreated(
            wideFromUtf8(source).c_str(), makeCom<ScriptAdded>(done, "Adding the script").get()),
        "AddScriptToExecuteOnDocumentCreated");
  // Reached only when the runtime accepted the call, so a refused script is not replayed in a new
  // browser.
  state_->settings.scripts.push_back(source);
  return done.pending();
}

void WebView2Instance::setBackgroundColor(std::uint32_t argb) {
  state_->settings.backgroundArgb = argb;
  if (const auto* live = state_->serving()) applyBackground(*live, argb);
}

void WebView2Instance::setDefaultContextMenus(protocol::ContextMenus menus) {
  state_->settings.contextMenus = menus;
  if (const auto* live = state_->serving()) applyContextMenus(*live, menus);
}

void WebView2Instance::setBounds(PixelSize size, double rasterizationScale) {
  state_->settings.size = size;
  state_->settings.rasterizationScale = rasterizationScale;
  if (const auto* live = state_->serving()) applyPlacement(*live, state_->settings);
}

// The window places its views after every frame: only a change reaches the runtime, and a
// failure is the instance's error event, never the window's.
void WebView2Instance::setPosition(PixelPoint origin) {
  State& state = *state_;
  if (origin == state.settings.origin) return;
  state.settings.origin = origin;
  try {
    // The visual is kept across browsers, so it moves even when none serves; the controller's
    // bounds then follow with the same origin.
    state.visual.moveTo(origin);
    if (const auto* live = state.serving()) applyPlacement(*live, state.settings);
  } catch (const HResultError&) {
    State::report(state.events, std::current_exception());
  }
}

void WebView2Instance::setVisible(Visibility visibility) {
  State& state = *state_;
  if (visibility == state.settings.visibility) return;
  state.settings.visibility = visibility;
  try {
    state.visual.show(visibility);
    if (const auto* live = state.serving()) applyVisibility(*live, visibility);
  } catch (const HResultError&) {
    State::report(state.events, std::current_exception());
  }
}

// A browser hosted in a visual does not see the window move. It needs this notice to place its
// dialogs and accessibility information on the screen.
void WebView2Instance::parentMoved() {
  const Controllers* live = state_->serving();
  if (!live) return;
  try {
    check(live->controller->NotifyParentWindowPositionChanged(),
          "NotifyParentWindowPositionChanged");
  } catch (const HResultError&) {
    State::report(state_->events, std::current_exception());
  }
}

// Failures throw instead of becoming an event, so that the drop target can leave this view out of
// the drag. The runtime overwrites effect on enter, over and drop; a leave carries neither data
// nor point and does not touch it.
void WebView2Instance::drag(DragStep step, IDataObject* data, DWORD keys, PixelPoint point,
                            DWORD& effect) {
  const auto drops = query<ICoreWebView2CompositionController3>(
      live().composition, IID_ICoreWebView2CompositionController3, "Drops");
  const POINT at{point.x, point.y};
  switch (step) {
    case DragStep::enter:
      check(drops->DragEnter(data, keys, at, &effect), "DragEnter");
      return;
    case DragStep::over:
      check(drops->DragOver(keys, at, &effect), "DragOver");
      return;
    case DragStep::leave:
      check(drops->DragLeave(), "DragLeave");
      return;
    case DragStep::drop:
      check(drops->Drop(data, keys, at, &effect), "Drop");
      return;
  }
}

HCURSOR WebView2Instance::pageCursor() const {
  const Controllers* live = state_->serving();
  if (!live) return nullptr;
  UINT32 id = 0;
  HCURSOR cursor = nullptr;
  // A nonzero id names a system cursor; the handle is asked for only when the page uses another
  // one, such as an image of its own.
  if (FAILED(live->composition->get_SystemCursorId(&id)) || id != 0) return nullptr;
  if (FAILED(live->composition->get_Cursor(&cursor))) return nullptr;
  return cursor;
}

// The interface is optional: an older runtime, a failure or no serving browser all give an empty
// pointer, so accessibility lacks the page but the caller gets no error.
ComPtr<IUnknown> WebView2Instance::automationProvider() const {
  const Controllers* live = state_->serving();
  if (!live) return {};
  const auto composition = live->composition.tryQuery<ICoreWebView2CompositionController2>(
      IID_ICoreWebView2CompositionController2);
  ComPtr<IUnknown> provider;
  if (!composition || FAILED(composition->get_AutomationProvider(provider.put()))) return {};
  return provider;
}

ComPtr<IUnknown> WebView2Instance::automationProviderForWindow(HWND window) const {
  const Controllers* live = state_->serving();
  if (!live) return {};
  const auto environment =
      live->environment.tryQuery<ICoreWebView2Environment4>(IID_ICoreWebView2Environment4);
  ComPtr<IUnknown> provider;
  if (!environment || FAILED(environment->GetAutomationProviderForWindow(window, provider.put()))) {
    return {};
  }
  return provider;
}

void WebView2Instance::sendMouse(const MouseInput& input) {
  const Controllers& live = this->live();
  // A browser in a visual has no window that a click would focus, so the keyboard is moved there
  // before the page sees the press.
  if (pressesAButton(input.kind)) moveFocusInto(live);
  // The kind and the buttons are cast, not translated, so their values must equal the runtime's.
  // One wheel notch towards the user, -120, travels as 0xFFFFFF88.
  check(live.composition->SendMouseInput(
            static_cast<COREWEBVIEW2_MOUSE_EVENT_KIND>(input.kind),
            static_cast<COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS>(input.heldButtons),
            // The wheel's signed delta travels in the unsigned field, as in the window message.
            static_cast<UINT32>(input.wheelDelta), POINT{input.point.x, input.point.y}),
        "SendMouseInput");
}

// Builds a pointer description out of one touch and sends it to the page. The pointer info is made
// new for each call, so no field is left over from the touch before.
void WebView2Instance::sendTouch(const TouchInput& input) {
  const Controllers& live = this->live();
  if (input.kind == PointerEventKind::down) moveFocusInto(live);
  ComPtr<ICoreWebView2PointerInfo> info;
  check(live.environment->CreateCoreWebView2PointerInfo(info.put()),
        "CreateCoreWebView2PointerInfo");
  const POINT at{input.point.x, input.point.y};
  const RECT contact{input.contact.left, input.contact.top, input.contact.right,
                     input.contact.bottom};
  // The device and the display get the same rectangle, the view at origin (0, 0), so that a pixel
  // location needs no scaling between them.
  const RECT view{0, 0, state_->settings.size.width, state_->settings.size.height};
  check(info->put_PointerKind(PT_TOUCH), "put_PointerKind");
  check(info->put_PointerId(input.pointerId), "put_PointerId");
  check(info->put_PointerFlags(input.pointerFlags), "put_PointerFlags");
  check(info->put_PointerDeviceRect(view), "put_PointerDeviceRect");
  check(info->put_DisplayRect(view), "put_DisplayRect");
  check(info->put_PixelLocation(at), "put_PixelLocation");
  check(info->put_PixelLocationRaw(at), "put_PixelLocationRaw");
  check(info->put_TouchFlags(TOUCH_FLAG_NONE), "put_TouchFlags");
  // Names the touch fields that count: contact area and pressure, with orientation left out.
  check(info->put_TouchMask(TOUCH_MASK_CONTACTAREA | TOUCH_MASK_PRESSURE), "put_TouchMask");
  check(info->put_TouchContact(contact), "put_TouchContact");
  check(info->put_TouchContactRaw(contact), "put_TouchContactRaw");
  check(info->put_TouchPressure(input.pressure), "put_TouchPressure");
  check(live.composition->SendPointerInput(static_cast<COREWEBVIEW2_POINTER_EVENT_KIND>(input.kind),
                                           info.get()),
        "SendPointerInput");
}

void WebView2Instance::takeFocus() {
  const Controllers* live = state_->serving();
  // Moving focus into an inactive window would activate it over the user's work.
  if (live && GetActiveWindow() == host_->window()) moveFocusInto(*live);
}

void WebView2Instance::releaseFocus() {
  // The window taking the keyboard back is what makes the browser lose it.
  SetFocus(host_->window());
}

}  // namespace qv::browser_plugin::webview2
