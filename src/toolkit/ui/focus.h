#pragma once

// Keyboard focus: focus nodes placed in the tree by Focusable elements, one primary focus,
// listeners told after every change. Keys go to the primary focus, then up through the
// Focusable ancestors until one handles them; an unhandled Tab / Shift+Tab moves focus.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui/element.h"
#include "toolkit/ui/handler_list.h"
#include "toolkit/ui/window_host.h"

namespace qv::ui {

enum class KeyResult { handled, ignored };
using KeyHandler = std::function<KeyResult(const KeyEvent&)>;

class FocusManager;

// Something that can hold keyboard focus. Its owner (usually a State) keeps it and places
// it in the tree with a Focusable element.
class FocusNode {
 public:
  FocusNode() = default;
  ~FocusNode();
  FocusNode(const FocusNode&) = delete;
  FocusNode& operator=(const FocusNode&) = delete;

  bool hasPrimaryFocus() const;
  // Takes primary focus if the node is in the tree; otherwise nothing happens.
  void requestFocus();
  // Gives up primary focus if it holds it.
  void unfocus();
  // The Focusable element that places the node, or null while it is not in the tree.
  BuildScope* context() const { return context_; }

 private:
  friend class FocusManager;
  BuildScope* context_ = nullptr;
};

enum class FocusDirection { next, previous };

class FocusManager {
 public:
  // The node that holds primary focus, or null.
  FocusNode* primaryFocus() const { return primary_; }
  // Moves primary focus to the next or previous node in tree order, wrapping around;
  // false when no node can take it.
  bool moveFocus(FocusDirection direction);
  // Called after every change of primary focus.
  HandlerId addListener(std::function<void()> listener);
  void removeListener(HandlerId id);

  // The toolkit's side: Focusable elements entering and leaving the tree, key delivery.
  void attach(FocusNode& node, BuildScope& context);
  void detach(FocusNode& node);
  void setPrimary(FocusNode* node);
  KeyResult dispatchKey(const KeyEvent& event);

 private:
  void notify();
  FocusNode* primary_ = nullptr;
  HandlerList<> listeners_;
};

// Places `node` in the tree around `child`. onKey sees the keys while the node or one of
// its descendants holds focus; onFocusChanged is told when the node gains or loses it.
class Focusable final : public StatefulElement {
 public:
  Focusable(std::shared_ptr<FocusNode> node, ElementPtr child, KeyHandler onKey = {},
            std::function<void(bool hasFocus)> onFocusChanged = {}, ElementKey key = {})
      : StatefulElement(std::move(key)),
        node(std::move(node)),
        child(std::move(child)),
        onKey(std::move(onKey)),
        onFocusChanged(std::move(onFocusChanged)) {}
  std::shared_ptr<State> createState() const override;
  const std::shared_ptr<FocusNode> node;
  const ElementPtr child;
  const KeyHandler onKey;
  const std::function<void(bool hasFocus)> onFocusChanged;
};

// A one-line editable text: holds its text, takes focus when pressed, and takes typed text,
// Backspace, and moves of the caret, which it shows while it has the focus. Readers see a text
// field named by its label, valued by its text.
class EditableTextField final : public StatefulElement {
 public:
  explicit EditableTextField(std::string initialText = {},
                             std::function<void(const std::string&)> onChanged = {},
                             std::string label = {}, ElementKey key = {})
      : StatefulElement(std::move(key)),
        initialText(std::move(initialText)),
        onChanged(std::move(onChanged)),
        label(std::move(label)) {}
  std::shared_ptr<State> createState() const override;
  const std::string initialText;
  const std::function<void(const std::string&)> onChanged;
  const std::string label;
};

// The state of an EditableTextField.
class EditableTextFieldState : public StateOf<EditableTextField> {
 public:
  const std::string& text() const { return text_; }
  std::size_t caret() const { return caret_; }  // byte offset into text()
  const std::shared_ptr<FocusNode>& focusNode() const { return focus_; }
  void setText(std::string text);

  void onAttach() override;
  ElementPtr build(BuildScope& context) override;
  void onRemove() override;

 private:
  KeyResult handleKey(const KeyEvent& event);
  void moveCaret(std::size_t to);
  void changed();
  std::string text_;
  std::size_t caret_ = 0;
  bool focused_ = false;
  std::shared_ptr<FocusNode> focus_ = std::make_shared<FocusNode>();
};

}  // namespace qv::ui
