#pragma once

// The navigator with its one route, back interception, the application frame, and the
// requests the application makes of the platform.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/runtime/pending.h"
#include "toolkit/ui/element.h"
#include "toolkit/ui/window_host.h"

namespace qv::ui {

// Sends a request to the window host; completes once the host has handled it (a host
// ignores the requests it has no use for). Needs a UiRuntime.
runtime::Pending<void> sendPlatformRequest(PlatformRequest request);
// Asks the platform to leave the application.
runtime::Pending<void> leaveApplication();

// Shows one route, `home`. A back request asks the route's BackInterceptors: when one
// refuses, each is told that no pop took place; otherwise the only route goes and with it
// the application (a LeaveApplication request).
class Navigator final : public StatefulElement {
 public:
  Navigator(GlobalKey key, ElementPtr home)
      : StatefulElement(std::move(key)), home(std::move(home)) {}
  std::shared_ptr<State> createState() const override;
  const ElementPtr home;
};

class BackInterceptorState;

enum class OverlayKind {
  // Over a scrim that takes every pointer below it; it gets the back requests.
  modal,
  // Takes only the pointers on its own content.
  passive,
};
using OverlayId = std::uint64_t;

class NavigatorState : public StateOf<Navigator> {
 public:
  // Handles a back request as described on Navigator; while a modal overlay is shown, its
  // onBack takes the request instead.
  void handleBack();

  // Shows `content` over the route, above the overlays shown before, until removeOverlay.
  // A modal overlay's content is centred; a passive one is given the whole area.
  OverlayId showOverlay(ElementPtr content, OverlayKind kind, std::function<void()> onBack = {});
  // Takes the overlay away; an id that is not shown is ignored.
  void removeOverlay(OverlayId id);
  bool hasModalOverlay() const;

  ElementPtr build(BuildScope& context) override;
  void onAttach() override;
  void onRemove() override;

 private:
  friend class BackInterceptorState;
  struct Overlay {
    OverlayId id;
    ElementPtr content;
    OverlayKind kind;
    std::function<void()> onBack;
  };
  std::vector<BackInterceptorState*> interceptors_;
  std::vector<Overlay> overlays_;
  OverlayId nextOverlay_ = 1;
};

enum class PopPolicy { allow, refuse };

// Lets the route around `child` refuse pops; onPopRequested(didPop) is told of every pop
// request the navigator handled: false when it was refused.
class BackInterceptor final : public StatefulElement {
 public:
  BackInterceptor(PopPolicy policy, std::function<void(bool didPop)> onPopRequested,
                  ElementPtr child, ElementKey key = {})
      : StatefulElement(std::move(key)),
        policy(policy),
        onPopRequested(std::move(onPopRequested)),
        child(std::move(child)) {}
  std::shared_ptr<State> createState() const override;
  const PopPolicy policy;
  const std::function<void(bool didPop)> onPopRequested;
  const ElementPtr child;
};

class BackInterceptorState : public StateOf<BackInterceptor> {
 public:
  ElementPtr build(BuildScope& context) override;
  void onAttach() override;
  void onRemove() override;

 private:
  NavigatorState* navigator_ = nullptr;
};

struct Locale {
  std::string language;
  std::string country;
  friend bool operator==(const Locale&, const Locale&) = default;
};

// The application's frame: reports `title` to the platform, provides `theme`, and shows
// `home` as the only route of a navigator carrying `navigatorKey`.
class ApplicationFrame final : public StatefulElement {
 public:
  ApplicationFrame(std::string title, std::shared_ptr<const theme::ThemeData> theme,
                   std::vector<Locale> supportedLocales, GlobalKey navigatorKey, ElementPtr home,
                   ElementKey key = {})
      : StatefulElement(std::move(key)),
        title(std::move(title)),
        theme(std::move(theme)),
        supportedLocales(std::move(supportedLocales)),
        navigatorKey(std::move(navigatorKey)),
        home(std::move(home)) {}
  std::shared_ptr<State> createState() const override;
  const std::string title;
  const std::shared_ptr<const theme::ThemeData> theme;
  const std::vector<Locale> supportedLocales;
  const GlobalKey navigatorKey;
  const ElementPtr home;
};

}  // namespace qv::ui
