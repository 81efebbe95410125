#pragma once

// Material components drawn with the theme of the nearest ThemeScope.

#include <functional>
#include <memory>
#include <string>

#include "toolkit/ui/element.h"
#include "toolkit/ui/layout.h"

namespace qv::ui {

// Makes `theme` the theme of everything below it (BuildContext::theme()).
class ThemeScope final : public LayoutElement {
 public:
  ThemeScope(std::shared_ptr<const theme::ThemeData> theme, ElementPtr child, ElementKey key = {})
      : LayoutElement(std::move(key)), theme(std::move(theme)), child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::shared_ptr<const theme::ThemeData> theme;
  const ElementPtr child;
};

// A filled button with a leading icon and a label; always enabled. A press is a pointer
// down and up on it, or Enter or Space while it holds focus. Hover, focus and press show
// as state layers.
class FilledButton final : public StatefulElement {
 public:
  FilledButton(char32_t icon, std::string label, std::function<void()> onPressed,
               ElementKey key = {})
      : StatefulElement(std::move(key)),
        icon(icon),
        label(std::move(label)),
        onPressed(std::move(onPressed)) {}
  std::shared_ptr<State> createState() const override;
  const char32_t icon;
  const std::string label;
  const std::function<void()> onPressed;
};

// An indeterminate circular progress indicator filling its box (36 by 36 when the parent
// does not bound it); animates every frame while it is in the tree.
class ProgressSpinner final : public StatefulElement {
 public:
  ProgressSpinner(graphics::Color color, double strokeWidth, ElementKey key = {})
      : StatefulElement(std::move(key)), color(color), strokeWidth(strokeWidth) {}
  std::shared_ptr<State> createState() const override;
  const graphics::Color color;
  const double strokeWidth;
};

}  // namespace qv::ui
