#pragma once

// Material dialogs and notices, shown as overlays of the navigator (NavigatorState::
// showOverlay).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/ui/element.h"

namespace qv::ui {

struct DialogAction {
  std::string label;
  std::function<void()> onPressed;
};

// A one-line text the dialog asks for, below its message.
struct DialogTextInput {
  std::string initialText;
  std::function<void(const std::string&)> onChanged;
};

// A Material basic dialog: title, message, an optional text input and its actions at the
// bottom right. When shown it takes keyboard focus (the input, else the default action);
// Tab and Shift+Tab move among its input and actions only; Enter presses the focused action,
// or the default action from the input; Escape calls onEscape.
class AlertDialog final : public StatefulElement {
 public:
  AlertDialog(std::string title, std::string message, std::vector<DialogAction> actions,
              std::size_t defaultAction, std::function<void()> onEscape,
              std::optional<DialogTextInput> input = std::nullopt,
              std::optional<DialogAction> rowAction = std::nullopt, ElementKey key = {})
      : StatefulElement(std::move(key)),
        title(std::move(title)),
        message(std::move(message)),
        actions(std::move(actions)),
        defaultAction(defaultAction),
        onEscape(std::move(onEscape)),
        input(std::move(input)),
        rowAction(std::move(rowAction)) {}
  std::shared_ptr<State> createState() const override;
  const std::string title;
  const std::string message;
  const std::vector<DialogAction> actions;
  const std::size_t defaultAction;
  const std::function<void()> onEscape;
  const std::optional<DialogTextInput> input;
  // An action with a long label, on a row of its own above the others.
  const std::optional<DialogAction> rowAction;
};

// A Material snackbar at the bottom centre of the area with a close button; only its own
// box takes pointers.
class Notice final : public StatelessElement {
 public:
  Notice(std::string text, std::function<void()> onClose, ElementKey key = {})
      : StatelessElement(std::move(key)), text(std::move(text)), onClose(std::move(onClose)) {}
  ElementPtr build(BuildScope& context) const override;
  const std::string text;
  const std::function<void()> onClose;
};

namespace icons {
inline constexpr char32_t close = 0xe5cd;
}  // namespace icons

}  // namespace qv::ui
