/*
 * Builds the themed controls out of smaller elements. A button's state turns pointer, key, hover
 * and focus events into flags, and each rebuild turns those flags into a state layer and a focus
 * ring for the surface node to paint. The button's callbacks reach the state through a weak
 * pointer, so one that fires after the state is gone does nothing. The spinner has time as its
 * input: a ticker stores the elapsed time and the rebuild derives one arc from it.
 */
#include "toolkit/ui/material.h"

#include "toolkit/theme/theme.h"
#include "toolkit/ui/focus.h"
#include "toolkit/ui/input.h"
#include "toolkit/ui/node.h"
#include "toolkit/ui/runtime_impl.h"
#include "toolkit/ui/semantics.h"

namespace qv::ui {

using namespace detail;

namespace {

class ThemeScopeNode final : public NodeOf<ThemeScope> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
};

// The filled button's container: a stadium with its state layer, the content centred.
enum class FocusRing { hidden, shown };

// Style, state layer and ring arrive already resolved, so the node needs neither the theme nor the
// button's flags to paint.
class ButtonSurface final : public LayoutElement {
 public:
  ButtonSurface(theme::FilledButtonStyle style, graphics::Color stateLayer, FocusRing ring,
                ElementPtr child)
      : style(std::move(style)), stateLayer(stateLayer), ring(ring), child(std::move(child)) {}
  std::shared_ptr<Node> createNode(const ElementPtr& self) const override;
  const theme::FilledButtonStyle style;
  const graphics::Color stateLayer;
  const FocusRing ring;
  const ElementPtr child;
};

class ButtonSurfaceNode final : public NodeOf<ButtonSurface> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  // The child is measured first, free to be small, because the width depends on it; the height
  // comes from the style alone. With minWidth 64, height 40 and a 40 by 20 child, a parent that
  // permits it gets 64 by 40 and the child sits at (12, 10).
  Size performLayout(const Constraints& c) override {
    const auto& style = config().style;
    Node* child = onlyChild();
    Size inner = child ? child->layout(c.loosened()) : Size{};
    Size size = c.constrain({std::max(style.minWidth, inner.width), style.height});
    if (child) {
      placeChild(*child, {(size.width - inner.width) / 2, (size.height - inner.height) / 2});
    }
    return size;
  }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    Rect rect = Rect::fromOffsetSize(origin, size());
    // Half the height as radius turns both ends into semicircles.
    double radius = size().height / 2;
    out.ops.push_back(graphics::FillRoundedRect{rect, radius, config().style.container});
    // A fully transparent layer would change nothing, so no operation is recorded for it.
    if (config().stateLayer.alpha() != 0) {
      out.ops.push_back(graphics::FillRoundedRect{rect, radius, config().stateLayer});
    }
    // The state layer alone is too faint to find the keyboard by.
    if (config().ring == FocusRing::shown) {
      const auto& style = config().style;
      // The radius grows by the same reach as the rectangle, which keeps the ring concentric with
      // the surface. With gap 2 and width 3, a 100 by 40 surface gets a 110 by 50 ring of radius
      // 25. The ring lies outside size(), so layout reserves no room for it.
      const double reach = style.focusRingGap + style.focusRingWidth;
      const Rect ring{rect.left - reach, rect.top - reach, rect.width + 2 * reach,
                      rect.height + 2 * reach};
      out.ops.push_back(
          graphics::StrokeRoundedRect{ring, radius + reach, style.focusRingWidth, style.focusRing});
    }
  }
  bool solid() const override { return true; }
};

std::shared_ptr<Node> ButtonSurface::createNode(const ElementPtr& self) const {
  return std::make_shared<ButtonSurfaceNode>(self);
}

}  // namespace

// Behaviour common to the button classes; a subclass contributes its look through style() and
// nothing else.
class ButtonState final : public StateOf<Button> {
 public:
  ElementPtr build(BuildScope& context) override {
    const auto style = configuration().style(context.theme());
    // The handlers live on in the returned elements, so they hold the state weakly; a strong
    // pointer would keep it alive as long as any handler existed.
    std::weak_ptr<ButtonState> weak = std::static_pointer_cast<ButtonState>(shared_from_this());
    // Flags change inside rebuild so that the surface is built again with the matching look.
    auto change = [weak](auto apply) {
      if (auto s = weak.lock()) s->rebuild([&] { apply(*s); });
    };

    PointerHandlers handlers;
    handlers.onDown = [change](const PointerEvent& e) {
      // Another button held together with the primary one also keeps the press from starting.
      if (e.buttons & ~kPrimaryButton) return;
      change([](ButtonState& s) { s.pressed_ = true; });
    };
    handlers.onUp = [weak, change](const PointerEvent& e) {
      auto s = weak.lock();
      // pressed_ doubles as the armed flag: a release counts only after an accepted down that was
      // not cancelled. The locked pointer also keeps the state alive while press() runs the
      // owner's callback.
      if (!s || !s->pressed_) return;
      change([](ButtonState& st) { st.pressed_ = false; });
      // The position is local to the button, hence a rectangle at the origin. A release outside
      // it, or with no box to test against, clears the flag without pressing.
      auto box = s->isAttached() ? s->context().box() : std::nullopt;
      if (box && Rect::fromOffsetSize({}, box->size).contains(e.localPosition)) s->press();
    };
    handlers.onCancel = [change](const PointerEvent&) {
      change([](ButtonState& s) { s.pressed_ = false; });
    };

    const auto& c = configuration();
    auto label =
        make<TextBlock>(c.label, style.label, graphics::TextAlign::start, TextWrap::singleLine);
    // The leading inset depends on the icon: with paddingStart 24 and leadingIconPaddingStart 16,
    // an icon starts 8 closer to the edge than a bare label would. The gap has no height, so it
    // cannot make the row taller.
    auto content =
        c.icon == 0
            ? make<Padded>(graphics::Insets{style.paddingStart, 0, style.paddingEnd, 0}, label)
            : make<Padded>(graphics::Insets{style.leadingIconPaddingStart, 0, style.paddingEnd, 0},
                           make<HorizontalGroup>(std::vector<ElementPtr>{
                               make<IconGlyph>(c.icon, style.iconSize, style.content),
                               Box::gap(style.gap, 0), label}));

    // The owner's node wins. The fallback belongs to the state, not to this build, so it stays the
    // same node across rebuilds; Semantics and Focusable must both get the one chosen here.
    const std::shared_ptr<FocusNode>& node = c.focus ? c.focus : focus_;
    SemanticsProperties semantics;
    semantics.role = SemanticsRole::button;
    semantics.name = c.label;
    semantics.texts = InnerTexts::name;
    // A press from semantics goes straight to press() and leaves pressed_ alone, so no pressed
    // layer shows.
    semantics.onPress = [weak] {
      if (auto s = weak.lock()) s->press();
    };
    semantics.focus = node;
    return make<Semantics>(
        std::move(semantics),
        make<Focusable>(
            node,
            make<CursorRegion>(
                graphics::MouseCursor::click,
                make<PointerListener>(
                    std::move(handlers),
                    make<ButtonSurface>(style, theme::stateLayerColor(style, interaction()),
                                        focused_ ? FocusRing::shown : FocusRing::hidden,
                                        std::move(content))),
                [change] { change([](ButtonState& s) { s.hovered_ = true; }); },
                [change] { change([](ButtonState& s) { s.hovered_ = false; }); }),
            [weak](const KeyEvent& e) {
              auto s = weak.lock();
              // Keys act on the down event, unlike the pointer, which acts on release.
              if (!s || e.type != KeyEventType::down) return KeyResult::ignored;
              if (e.key != Key::enter && e.key != Key::space) return KeyResult::ignored;
              s->press();
              return KeyResult::handled;
            },
            [change](bool hasFocus) {
              change([hasFocus](ButtonState& s) { s.focused_ = hasFocus; });
            }));
  }

 private:
  // The order is the precedence, since several flags can be set at once: a focused, hovered button
  // shows the pressed layer while held and the focused one afterwards. The ring follows focused_
  // alone and so stays during a press.
  theme::InteractionState interaction() const {
    if (pressed_) return theme::InteractionState::pressed;
    if (focused_) return theme::InteractionState::focused;
    if (hovered_) return theme::InteractionState::hovered;
    return theme::InteractionState::none;
  }
  // Reads the configuration at the moment of the press, so a callback replaced by a later
  // configuration is the one that runs; an empty one is skipped.
  void press() {
    if (configuration().onPressed) configuration().onPressed();
  }

  std::shared_ptr<FocusNode> focus_ = std::make_shared<FocusNode>();
  bool pressed_ = false, focused_ = false, hovered_ = false;
};

namespace {

// One frame of the spinner's arc, inside the box (36 by 36 when unbounded).
class SpinnerArc final : public LayoutElement {
 public:
  SpinnerArc(graphics::Color color, double strokeWidth, theme::ProgressArc arc)
      : color(color), strokeWidth(strokeWidth), arc(arc) {}
  std::shared_ptr<Node> createNode(const ElementPtr& self) const override;
  const graphics::Color color;
  const double strokeWidth;
  const theme::ProgressArc arc;
};

class SpinnerArcNode final : public NodeOf<SpinnerArc> {
 public:
  using NodeOf::NodeOf;

 protected:
  Size performLayout(const Constraints& c) override {
    // Constraining comes last, so a parent's minimum above the default size still wins.
    return c.constrain(c.biggestOr({kDefaultSize, kDefaultSize}));
  }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    const auto& cfg = config();
    // The stroke stays inside the box.
    double inset = cfg.strokeWidth / 2;
    // Half the stroke comes off each side: a stroke of 4 in a 36 by 36 box leaves 32 by 32 at (2,
    // 2). The clamp keeps a stroke wider than the box from giving a negative size.
    Rect box{origin.x + inset, origin.y + inset, std::max(0.0, size().width - 2 * inset),
             std::max(0.0, size().height - 2 * inset)};
    out.ops.push_back(
        graphics::DrawArc{box, cfg.arc.startAngle, cfg.arc.sweepAngle, cfg.strokeWidth, cfg.color});
  }

 private:
  static constexpr double kDefaultSize = 36;
};

std::shared_ptr<Node> SpinnerArc::createNode(const ElementPtr& self) const {
  return std::make_shared<SpinnerArcNode>(self);
}

class ProgressSpinnerState final : public StateOf<ProgressSpinner> {
 public:
  void onAttach() override { ticker_.start(); }
  // The tick callback holds a bare this and calls rebuild, so ticking has to end when the state
  // leaves the tree.
  void onRemove() override { ticker_.stop(); }
  ElementPtr build(BuildScope&) override {
    return make<SpinnerArc>(configuration().color, configuration().strokeWidth,
                            theme::indeterminateCircularProgressAt(elapsed_));
  }

 private:
  std::chrono::nanoseconds elapsed_{0};
  // Declared after elapsed_ and therefore destroyed before it, so the callback's target outlives
  // the ticker.
  Ticker ticker_{[this](std::chrono::nanoseconds e) { rebuild([&] { elapsed_ = e; }); }};
};

}  // namespace

std::shared_ptr<Node> ThemeScope::createNode(const ElementPtr& self) const {
  return std::make_shared<ThemeScopeNode>(self);
}

std::shared_ptr<State> Button::createState() const {
  return std::make_shared<ButtonState>();
}

theme::FilledButtonStyle FilledButton::style(const theme::ThemeData& theme) const {
  return theme::filledButtonStyle(theme);
}

// Shares the filled button's style type, which lets one state and one surface serve both.
theme::FilledButtonStyle TextButton::style(const theme::ThemeData& theme) const {
  return theme::textButtonStyle(theme);
}

std::shared_ptr<State> ProgressSpinner::createState() const {
  return std::make_shared<ProgressSpinnerState>();
}

}  // namespace qv::ui
