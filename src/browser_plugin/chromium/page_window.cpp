#include "browser_plugin/chromium/page_window.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {
namespace {

json focusEmulation(bool enabled) {
  return {{"enabled", enabled}};
}

}  // namespace

PageWindow::~PageWindow() {
  *alive_ = false;
  if (engine_ && !keeperSession_.empty()) engine_->client().removeEventHandler(keeperSession_);
}

void PageWindow::attached(std::shared_ptr<EngineSession> engine, std::string targetId,
                          std::string sessionId, std::int64_t windowId) {
  engine_ = std::move(engine);
  targetId_ = std::move(targetId);
  sessionId_ = std::move(sessionId);
  windowId_ = windowId;
  minimised_ = false;
  keeper_ = Keeper::none;
  keeperSession_.clear();
  apply();
}

void PageWindow::detached() {
  if (engine_ && !keeperSession_.empty()) engine_->client().removeEventHandler(keeperSession_);
  engine_.reset();
  windowId_ = -1;
  keeper_ = Keeper::none;
  keeperSession_.clear();
}

void PageWindow::setShown(host::WindowShown shown) {
  if (shown == shown_) return;
  shown_ = shown;
  apply();
}

void PageWindow::setFocus(host::WindowFocus focus) {
  if (focus == focus_) return;
  focus_ = focus;
  apply();
}

void PageWindow::apply() {
  if (!engine_ || !engine_->isAlive() || windowId_ < 0) return;
  auto& client = engine_->client();
  const bool shown = shown_ == host::WindowShown::shown;
  const bool unfocused = focus_ == host::WindowFocus::unfocused;
  if (shown && unfocused && keeper_ != Keeper::holding && keeper_ != Keeper::failed) {
    // Held before the window goes down, or the page would hear it was hidden.
    if (keeper_ == Keeper::none) attachKeeper();
    if (keeper_ == Keeper::ready) hold();
    return;
  }
  if (!shown && keeper_ == Keeper::holding) {
    client.post("Emulation.setFocusEmulationEnabled", focusEmulation(false), keeperSession_);
    keeper_ = Keeper::ready;
  }
  // Without a keeper a blur would hide the page too: it keeps its focus rather.
  const bool minimise = !shown || (unfocused && keeper_ == Keeper::holding);
  if (minimise == minimised_) return;
  minimised_ = minimise;
  client.post(
      "Browser.setWindowBounds",
      {{"windowId", windowId_}, {"bounds", {{"windowState", minimise ? "minimized" : "normal"}}}});
}

void PageWindow::hold() {
  keeper_ = Keeper::enabling;
  auto& client = engine_->client();
  // The emulated focus belongs to the page, not to the session: switched off again from the
  // page's own session, it leaves only the keeper's hold on the page's visibility. The page
  // takes both before its window goes down, so that the window's blur is the last word.
  auto on = client.send("Emulation.setFocusEmulationEnabled", focusEmulation(true), keeperSession_);
  auto off = client.send("Emulation.setFocusEmulationEnabled", focusEmulation(false), sessionId_);
  std::weak_ptr<bool> alive = alive_;
  auto engine = engine_;
  [](PageWindow* self, std::weak_ptr<bool> alive, std::shared_ptr<EngineSession> engine,
     runtime::Pending<json> on, runtime::Pending<json> off) -> runtime::Pending<void> {
    bool held = true;
    try {
      co_await std::move(on);
      co_await std::move(off);
    } catch (const std::exception& e) {
      runtime::log("the page keeps its focus with its window's: ", e.what());
      held = false;
    }
    auto a = alive.lock();
    if (!a || !*a || self->engine_ != engine) co_return;
    self->keeper_ = held ? Keeper::holding : Keeper::failed;
    self->apply();
  }(this, alive, engine, std::move(on), std::move(off))
                                                                   .ignore();
}

void PageWindow::attachKeeper() {
  if (keeper_ == Keeper::attaching) return;
  keeper_ = Keeper::attaching;
  std::weak_ptr<bool> alive = alive_;
  auto engine = engine_;
  engine->attachAgain(targetId_).then(
      [this, alive, engine](const std::string& session) {
        auto a = alive.lock();
        if (!a || !*a || engine_ != engine) return;
        keeperSession_ = session;
        keeper_ = Keeper::ready;
        // It listens to nothing.
        engine->client().setEventHandler(session, [](const std::string&, const json&) {});
        apply();
      },
      [this, alive, engine](const std::exception_ptr& error) {
        auto a = alive.lock();
        if (!a || !*a || engine_ != engine) return;
        runtime::log("the page keeps its focus with its window's: ", textForm(error));
        keeper_ = Keeper::failed;
      });
}

}  // namespace qv::browser_plugin
