#pragma once

// Material components drawn with the theme of the nearest ThemeScope.

#include <functional>
#include <memory>
#include <string>

#include "toolkit/theme/components.h"
#include "toolkit/ui/element.h"
#include "toolkit/ui/layout.h"

namespace qv::ui {

// Makes `theme` the theme of everything below it (BuildScope::theme()).
class ThemeScope final : public LayoutElement {
 public:
  ThemeScope(std::shared_ptr<const theme::ThemeData> theme, ElementPtr child, ElementKey key = {})
      : LayoutElement(std::move(key)), theme(std::move(theme)), child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::shared_ptr<const theme::ThemeData> theme;
  const ElementPtr child;
};

class FocusNode;
class ButtonState;

// A Material button with an optional leading icon (0 for none) and a label; always enabled.
// A press is a pointer down and up on it, or Enter or Space while it holds focus. Hover,
// focus and press show as state layers. `focus` is its focus node when the owner wants to
// move focus to it; otherwise it has one of its own.
class Button : public StatefulElement {
 public:
  std::shared_ptr<State> createState() const final;
  const char32_t icon;
  const std::string label;
  const std::function<void()> onPressed;
  const std::shared_ptr<FocusNode> focus;

 protected:
  Button(char32_t icon, std::string label, std::function<void()> onPressed,
         std::shared_ptr<FocusNode> focus, ElementKey key)
      : StatefulElement(std::move(key)),
        icon(icon),
        label(std::move(label)),
        onPressed(std::move(onPressed)),
        focus(std::move(focus)) {}

 private:
  friend class ButtonState;
  virtual theme::FilledButtonStyle style(const theme::ThemeData& theme) const = 0;
};

class FilledButton final : public Button {
 public:
  FilledButton(char32_t icon, std::string label, std::function<void()> onPressed,
               ElementKey key = {}, std::shared_ptr<FocusNode> focus = nullptr)
      : Button(icon, std::move(label), std::move(onPressed), std::move(focus), std::move(key)) {}

 private:
  theme::FilledButtonStyle style(const theme::ThemeData& theme) const override;
};

// A button drawn as its label alone (dialog actions).
class TextButton final : public Button {
 public:
  TextButton(std::string label, std::function<void()> onPressed,
             std::shared_ptr<FocusNode> focus = nullptr, ElementKey key = {})
      : Button(0, std::move(label), std::move(onPressed), std::move(focus), std::move(key)) {}

 private:
  theme::FilledButtonStyle style(const theme::ThemeData& theme) const override;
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
