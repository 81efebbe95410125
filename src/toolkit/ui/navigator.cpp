/*
 * Stacks overlays over a single route and decides who answers a back request. Overlays are layered
 * in the order shown, and back searches them from the newest for a modal one, then consults the
 * interceptors, and otherwise leaves the application. Navigators register with the runtime and
 * interceptors with their ancestor navigator as bare pointers, so every attach needs its matching
 * removal.
 */
#include "toolkit/ui/navigator.h"

#include <algorithm>

#include "toolkit/theme/theme.h"
#include "toolkit/ui/material.h"
#include "toolkit/ui/runtime_impl.h"

namespace qv::ui {

// The host runs before this returns; whatever it throws comes back as a failed result, not as an
// exception to the caller.
runtime::Pending<void> sendPlatformRequest(PlatformRequest request) {
  try {
    UiRuntime::instance().host().handlePlatformRequest(request);
  } catch (...) {
    return runtime::Pending<void>::failure(std::current_exception());
  }
  return runtime::Pending<void>::done();
}

runtime::Pending<void> leaveApplication() {
  return sendPlatformRequest(LeaveApplication{});
}

std::shared_ptr<State> Navigator::createState() const {
  return std::make_shared<NavigatorState>();
}

ElementPtr NavigatorState::build(BuildScope& context) {
  // Always layered, so that the route keeps its state when overlays come and go.
  std::vector<ElementPtr> layers = {configuration().home};
  for (const auto& overlay : overlays_) {
    // Keyed by id, not position: when overlay 4 goes, overlay 5 above it keeps its key although
    // its index shifts.
    ElementKey key("overlay-" + std::to_string(overlay.id));
    if (overlay.kind == OverlayKind::passive) {
      layers.push_back(make<Fill>(overlay.content, key));
      continue;
    }
    const auto scrim = theme::dialogStyle(context.theme()).scrim;
    layers.push_back(make<ColorBox>(scrim, make<Centered>(overlay.content), key));
  }
  return make<Layers>(std::move(layers));
}

OverlayId NavigatorState::showOverlay(ElementPtr content, OverlayKind kind,
                                      std::function<void()> onBack) {
  OverlayId id = nextOverlay_++;
  rebuild([&] { overlays_.push_back({id, std::move(content), kind, std::move(onBack)}); });
  return id;
}

// An unknown id removes nothing, and the overlay's onBack is not called.
void NavigatorState::removeOverlay(OverlayId id) {
  rebuild([&] { std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; }); });
}

bool NavigatorState::hasModalOverlay() const {
  return std::any_of(overlays_.begin(), overlays_.end(),
                     [](const Overlay& o) { return o.kind == OverlayKind::modal; });
}

void NavigatorState::onAttach() {
  UiRuntime::instance().impl().navigators.push_back(this);
}

void NavigatorState::onRemove() {
  std::erase(UiRuntime::instance().impl().navigators, this);
}

void NavigatorState::handleBack() {
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it) {
    if (it->kind != OverlayKind::modal) continue;
    // Copied because the callback may remove its own overlay, destroying the stored function while
    // it runs. A modal overlay without a callback still consumes the back request.
    if (auto onBack = it->onBack) runReporting([&] { onBack(); });
    return;
  }
  // Callbacks below can change the registered list, so the loops walk a copy.
  auto interceptors = interceptors_;
  // One refusal is enough to stay; then every interceptor still registered is told, including
  // those that did not refuse.
  bool refused = std::any_of(interceptors.begin(), interceptors.end(), [](auto* i) {
    return i->configuration().policy == PopPolicy::refuse;
  });
  if (!refused) {
    // The only route cannot go without the application.
    leaveApplication().ignore();
    return;
  }
  for (auto* i : interceptors) {
    // An earlier callback may have removed a later interceptor.
    if (std::find(interceptors_.begin(), interceptors_.end(), i) == interceptors_.end()) continue;
    // Copied so that the function survives if the call removes this interceptor.
    auto callback = i->configuration().onPopRequested;
    if (callback) runReporting([&] { callback(false); });
  }
}

std::shared_ptr<State> BackInterceptor::createState() const {
  return std::make_shared<BackInterceptorState>();
}

ElementPtr BackInterceptorState::build(BuildScope&) {
  return configuration().child;
}

void BackInterceptorState::onAttach() {
  // Without a navigator above, the interceptor registers nowhere and merely shows its child. The
  // pointer is kept so that removal edits the same list.
  navigator_ = context().findAncestorState<NavigatorState>();
  if (navigator_) navigator_->interceptors_.push_back(this);
}

void BackInterceptorState::onRemove() {
  if (navigator_) std::erase(navigator_->interceptors_, this);
}

namespace {

class ApplicationFrameState final : public StateOf<ApplicationFrame> {
 public:
  void onAttach() override { reportTitle(); }
  void onConfigurationChanged(const Element& old) override {
    // Rebuilds with an unchanged title send nothing to the host.
    if (static_cast<const ApplicationFrame&>(old).title != configuration().title) reportTitle();
  }
  ElementPtr build(BuildScope&) override {
    const auto& c = configuration();
    ElementPtr navigator = make<Navigator>(c.navigatorKey, c.home);
    // The theme wraps the navigator, not just the home route, so overlays and their scrim see it
    // too.
    return c.theme ? make<ThemeScope>(c.theme, navigator) : navigator;
  }

 private:
  void reportTitle() { sendPlatformRequest(SetApplicationTitle{configuration().title}).ignore(); }
};

}  // namespace

std::shared_ptr<State> ApplicationFrame::createState() const {
  return std::make_shared<ApplicationFrameState>();
}

}  // namespace qv::ui
