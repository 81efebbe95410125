#include "toolkit/ui/navigator.h"

#include <algorithm>

#include "toolkit/ui/material.h"
#include "toolkit/ui/runtime_impl.h"

namespace qv::ui {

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

ElementPtr NavigatorState::build(BuildContext&) {
  return configuration().home;
}

void NavigatorState::onAttach() {
  UiRuntime::instance().impl().navigators.push_back(this);
}

void NavigatorState::onRemove() {
  std::erase(UiRuntime::instance().impl().navigators, this);
}

void NavigatorState::handleBack() {
  auto interceptors = interceptors_;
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
    auto callback = i->configuration().onPopRequested;
    if (callback) runReporting([&] { callback(false); });
  }
}

std::shared_ptr<State> BackInterceptor::createState() const {
  return std::make_shared<BackInterceptorState>();
}

ElementPtr BackInterceptorState::build(BuildContext&) {
  return configuration().child;
}

void BackInterceptorState::onAttach() {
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
    if (static_cast<const ApplicationFrame&>(old).title != configuration().title) reportTitle();
  }
  ElementPtr build(BuildContext&) override {
    const auto& c = configuration();
    ElementPtr navigator = make<Navigator>(c.navigatorKey, c.home);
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
