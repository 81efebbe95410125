/*
 * Builds modal dialogs and bottom notices from a few private layout elements. Each such element
 * holds settings and children, and makes a node that measures and places them, in some cases over
 * a painted surface. A dialog's state owns the focus nodes of its buttons and reaches the text
 * field through a key. Its build hands these to the widgets, and key events come back to the
 * state, which moves the focus or runs the configured callbacks. A notice keeps no state and only
 * wires up its close callback.
 */
#include "toolkit/ui/dialogs.h"

#include <algorithm>

#include "toolkit/theme/theme.h"
#include "toolkit/ui/focus.h"
#include "toolkit/ui/input.h"
#include "toolkit/ui/material.h"
#include "toolkit/ui/node.h"
#include "toolkit/ui/runtime_impl.h"
#include "toolkit/ui/semantics.h"

namespace qv::ui {

using namespace detail;

namespace {

// The dialog's container: as wide as the style allows within the area, its child inside
// the padding at that width, a rounded surface behind.
class DialogFrame final : public LayoutElement {
 public:
  DialogFrame(theme::DialogStyle style, ElementPtr child)
      : style(std::move(style)), child(std::move(child)) {}
  std::shared_ptr<Node> createNode(const ElementPtr& self) const override;
  const theme::DialogStyle style;
  const ElementPtr child;
};

class DialogFrameNode final : public NodeOf<DialogFrame> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override {
    const auto& s = config().style;
    // Without a width limit the style's maxWidth stands in for the room.
    double room = c.boundedWidth() ? c.maxWidth - 2 * s.margin : s.maxWidth;
    // The lower bound shrinks with the room, so a narrow area wins over minWidth. With minWidth
    // 280 and maxWidth 560, a room of 700 gives 560, 200 gives 200 and -10 gives 0. std::clamp
    // needs minWidth to be no more than maxWidth.
    double width = std::clamp(room, std::min(s.minWidth, std::max(0.0, room)), s.maxWidth);
    double inner = std::max(0.0, width - 2 * s.padding);
    double height = 2 * s.padding;
    if (Node* child = onlyChild()) {
      Size size =
          layoutChild(*child, {inner, inner, 0, Constraints::kInfinity}, {s.padding, s.padding});
      height += size.height;
    }
    return c.constrain({width, height});
  }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    out.ops.push_back(graphics::FillRoundedRect{Rect::fromOffsetSize(origin, size()),
                                                config().style.cornerRadius,
                                                config().style.container});
  }
  // A press on the padding hits this node, so hit testing stops here instead of trying what lies
  // below.
  bool solid() const override { return true; }
};

std::shared_ptr<Node> DialogFrame::createNode(const ElementPtr& self) const {
  return std::make_shared<DialogFrameNode>(self);
}

enum class StackAxis { column, row };

// Children top to bottom, each as wide as the column; or, as a row, left to right at their
// own size, at the end of the width, `spacing` apart.
class Stacked final : public LayoutElement {
 public:
  Stacked(StackAxis axis, std::vector<ElementPtr> children, double spacing = 0)
      : axis(axis), children(std::move(children)), spacing(spacing) {}
  std::shared_ptr<Node> createNode(const ElementPtr& self) const override;
  const StackAxis axis;
  const std::vector<ElementPtr> children;
  const double spacing;
};

class StackedNode final : public NodeOf<Stacked> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return config().children; }
  Size performLayout(const Constraints& c) override {
    // An unbounded width counts as 0: a column then lays its children out at width 0, and a row
    // takes the sum of its children.
    double width = c.boundedWidth() ? c.maxWidth : 0;
    if (config().axis == StackAxis::column) {
      double y = 0;
      for (auto& child : children_) {
        y += layoutChild(*child, {width, width, 0, Constraints::kInfinity}, {0, y}).height;
      }
      return c.constrain({width, y});
    }
    std::vector<Size> sizes;
    double total = 0, height = 0;
    for (auto& child : children_) {
      // Sizes are needed before any child can be placed, because the start of the row depends on
      // their total.
      sizes.push_back(child->layout(c.loosened()));
      total += sizes.back().width;
      height = std::max(height, sizes.back().height);
    }
    // The empty check matters: size() - 1 is unsigned and would wrap to a huge number.
    if (!sizes.empty()) total += config().spacing * static_cast<double>(sizes.size() - 1);
    // In a width of 300, children of 80 and 60 with spacing 8 total 148, so they start at 152 and
    // 240 and end at 300. A row wider than the space starts at 0 and runs over on the right.
    double x = std::max(0.0, width - total);
    for (std::size_t i = 0; i < children_.size(); ++i) {
      placeChild(*children_[i], {x, (height - sizes[i].height) / 2});
      x += sizes[i].width + config().spacing;
    }
    return c.constrain({std::max(width, total), height});
  }
};

std::shared_ptr<Node> Stacked::createNode(const ElementPtr& self) const {
  return std::make_shared<StackedNode>(self);
}

// A filled text field's container: the field inside its padding, centred vertically, with
// the indicator line along the bottom.
class FieldBox final : public LayoutElement {
 public:
  FieldBox(theme::DialogStyle style, bool focused, ElementPtr child)
      : style(std::move(style)), focused(focused), child(std::move(child)) {}
  std::shared_ptr<Node> createNode(const ElementPtr& self) const override;
  const theme::DialogStyle style;
  const bool focused;
  const ElementPtr child;
};

class FieldBoxNode final : public NodeOf<FieldBox> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override {
    const auto& s = config().style;
    double width = c.boundedWidth() ? c.maxWidth : s.minWidth;
    if (Node* child = onlyChild()) {
      double inner = std::max(0.0, width - 2 * s.fieldPadding);
      // Loose constraints let the field keep its own height, which the next line centres: 24 high
      // in a box of 56 puts it at 16.
      Size size = child->layout({0, inner, 0, s.fieldHeight});
      placeChild(*child, {s.fieldPadding, (s.fieldHeight - size.height) / 2});
    }
    return c.constrain({width, s.fieldHeight});
  }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    const auto& s = config().style;
    out.ops.push_back(
        graphics::FillRoundedRect{Rect::fromOffsetSize(origin, size()), 4, s.fieldContainer});
    // The line is measured up from the bottom edge, so the thicker focused line grows inwards and
    // the box keeps its size. In a box 56 high it starts at 54 when focused, at 55 otherwise.
    double line = config().focused ? 2 : 1;
    out.ops.push_back(
        graphics::FillRect{Rect{origin.x, origin.y + size().height - line, size().width, line},
                           config().focused ? s.fieldFocusedIndicator : s.fieldIndicator});
  }
  bool solid() const override { return true; }
};

std::shared_ptr<Node> FieldBox::createNode(const ElementPtr& self) const {
  return std::make_shared<FieldBoxNode>(self);
}

// Keeps what must outlive a rebuild: the focus nodes, the field's key and the last known focus of
// the field. The elements are made anew by build, these are not.
class AlertDialogState final : public StateOf<AlertDialog> {
 public:
  void onAttach() override {
    // Created here and not in build, so that a rebuild hands the same nodes to the buttons and
    // focus stays put.
    for (std::size_t i = 0; i < configuration().actions.size(); ++i) {
      actionFocus_.push_back(std::make_shared<FocusNode>());
    }
    if (configuration().rowAction) rowActionFocus_ = std::make_shared<FocusNode>();
    // Focus nodes join the tree with the first frame.
    std::weak_ptr<AlertDialogState> weak =
        std::static_pointer_cast<AlertDialogState>(shared_from_this());
    // The callback may run after the dialog has gone: the weak pointer keeps it from prolonging
    // the state's life, and isAttached covers a state that something else still holds.
    UiRuntime::instance().addAfterFrameCallback([weak] {
      if (auto s = weak.lock(); s && s->isAttached()) s->focusFirst();
    });
  }

  void onRemove() override {
    for (auto& node : focusOrder()) node->unfocus();
  }

  ElementPtr build(BuildScope& context) override {
    const auto& c = configuration();
    const auto style = theme::dialogStyle(context.theme());
    std::vector<ElementPtr> column;
    column.push_back(make<TextBlock>(c.title, style.title));
    column.push_back(Box::gap(0, style.titleGap));
    if (!c.message.empty()) column.push_back(make<TextBlock>(c.message, style.message));
    // Child callbacks hold the state weakly, so none of them keeps it alive once the dialog is
    // gone.
    std::weak_ptr<AlertDialogState> weak =
        std::static_pointer_cast<AlertDialogState>(shared_from_this());
    if (c.input) {
      // Without a message the gap below the title already separates the field; a second one would
      // double it.
      if (!c.message.empty()) column.push_back(Box::gap(0, style.titleGap));
      column.push_back(make<FieldBox>(style, fieldFocused_,
                                      make<EditableTextField>(
                                          c.input->initialText,
                                          [weak](const std::string& text) {
                                            auto s = weak.lock();
                                            // Reads the configuration at the time of the edit, as
                                            // the dialog may have been given a new one since this
                                            // build, perhaps with no input.
                                            if (s && s->configuration().input &&
                                                s->configuration().input->onChanged) {
                                              s->configuration().input->onChanged(text);
                                            }
                                          },
                                          c.message.empty() ? c.title : c.message, field_)));
    }
    column.push_back(Box::gap(0, style.actionsGap));
    if (c.rowAction) {
      column.push_back(make<Stacked>(
          StackAxis::row, std::vector<ElementPtr>{make<TextButton>(
                              c.rowAction->label, c.rowAction->onPressed, rowActionFocus_)}));
    }
    std::vector<ElementPtr> buttons;
    for (std::size_t i = 0; i < c.actions.size(); ++i) {
      // The same index links an action with its focus node, here and in focusFirst.
      buttons.push_back(
          make<TextButton>(c.actions[i].label, c.actions[i].onPressed, actionFocus_[i]));
    }
    column.push_back(make<Stacked>(StackAxis::row, std::move(buttons), style.actionsSpacing));

    FocusManager* focus = &UiRuntime::instance().focus();
    SemanticsProperties semantics;
    semantics.role = SemanticsRole::dialog;
    semantics.name = c.title;
    auto frame = make<Semantics>(
        std::move(semantics),
        make<DialogFrame>(style, make<Stacked>(StackAxis::column, std::move(column))));
    // Key releases are left to others; handleKey answers handled to everything else, even for keys
    // it does not act on.
    return make<Focusable>(nullptr, std::move(frame), [weak, focus](const KeyEvent& e) {
      auto s = weak.lock();
      if (!s || e.type == KeyEventType::up) return KeyResult::ignored;
      return s->handleKey(e, *focus);
    });
  }

 private:
  // The order of Tab, top to bottom as build lays it out. It is collected afresh on each call,
  // since the field has a state only while it is mounted.
  std::vector<std::shared_ptr<FocusNode>> focusOrder() const {
    std::vector<std::shared_ptr<FocusNode>> order;
    if (auto state = field_.stateAs<EditableTextFieldState>()) order.push_back(state->focusNode());
    if (rowActionFocus_) order.push_back(rowActionFocus_);
    order.insert(order.end(), actionFocus_.begin(), actionFocus_.end());
    return order;
  }

  // The field goes before the default action. Without a field, a defaultAction past the end leaves
  // the focus alone, just as Enter then presses nothing.
  void focusFirst() {
    const auto& c = configuration();
    if (auto state = field_.stateAs<EditableTextFieldState>()) {
      state->focusNode()->requestFocus();
    } else if (c.defaultAction < actionFocus_.size()) {
      actionFocus_[c.defaultAction]->requestFocus();
    }
    trackField();
  }

  // The field's underline follows its focus.
  void trackField() {
    auto state = field_.stateAs<EditableTextFieldState>();
    bool focused = state && state->focusNode()->hasPrimaryFocus();
    if (focused != fieldFocused_) rebuild([&] { fieldFocused_ = focused; });
  }

  KeyResult handleKey(const KeyEvent& e, FocusManager& focus) {
    const auto& c = configuration();
    switch (e.key) {
      case Key::escape:
        if (c.onEscape) c.onEscape();
        return KeyResult::handled;
      case Key::enter:
        // The callback may close the dialog, so nothing here touches the configuration after it.
        if (c.defaultAction < c.actions.size() && c.actions[c.defaultAction].onPressed) {
          c.actions[c.defaultAction].onPressed();
        }
        return KeyResult::handled;
      case Key::tab: {
        auto order = focusOrder();
        if (order.empty()) return KeyResult::handled;
        // Signed, because -1 stands for no match below.
        auto n = static_cast<std::ptrdiff_t>(order.size());
        auto at = std::find_if(order.begin(), order.end(), [&](const auto& node) {
          return node.get() == focus.primaryFocus();
        });
        std::ptrdiff_t i = at == order.end() ? -1 : at - order.begin();
        bool back = (e.modifiers & kShiftModifier) != 0;
        // With three nodes, forward goes 0, 1, 2, 0 and back from 0 goes to 2. When none of them
        // has the focus, i is -1, so forward starts at 0 and back at 2.
        std::ptrdiff_t next = back ? (i <= 0 ? n - 1 : i - 1) : (i + 1) % n;
        order[static_cast<std::size_t>(next)]->requestFocus();
        trackField();
        return KeyResult::handled;
      }
      default:
        // Nothing below the dialog sees the keys while it is up.
        return KeyResult::handled;
    }
  }

  std::vector<std::shared_ptr<FocusNode>> actionFocus_;
  std::shared_ptr<FocusNode> rowActionFocus_;
  GlobalKey field_;
  // The field's focus as trackField last saw it; build reads this to choose the underline.
  bool fieldFocused_ = false;
};

// The notice's box: the text beside the close button at the width it is given, over its
// container; all of it takes the pointer.
class NoticeBox final : public LayoutElement {
 public:
  NoticeBox(theme::NoticeStyle style, ElementPtr text, ElementPtr close)
      : style(std::move(style)), text(std::move(text)), close(std::move(close)) {}
  std::shared_ptr<Node> createNode(const ElementPtr& self) const override;
  const theme::NoticeStyle style;
  const ElementPtr text;
  const ElementPtr close;
};

class NoticeBoxNode final : public NodeOf<NoticeBox> {
 public:
  using NodeOf::NodeOf;

 protected:
  // performLayout finds the text at index 0 and the close button at 1, so this order must hold and
  // neither may be null, as setChildren skips nulls.
  std::vector<ElementPtr> childElements() const override { return {config().text, config().close}; }
  Size performLayout(const Constraints& c) override {
    const auto& s = config().style;
    double width = c.boundedWidth() ? c.maxWidth : s.maxWidth;
    double textWidth = std::max(0.0, width - s.paddingStart - s.iconBox);
    Size text = children_[0]->layout({0, textWidth, 0, Constraints::kInfinity});
    Size close = children_[1]->layout({s.iconBox, s.iconBox, s.iconBox, s.iconBox});
    // The 28 is shared above and below the text: with a minHeight of 48, a text of 20 gives
    // exactly 48 and one of 40 gives 68, 14 from each edge.
    double height = std::max(s.minHeight, text.height + 28);
    placeChild(*children_[0], {s.paddingStart, (height - text.height) / 2});
    placeChild(*children_[1], {width - s.iconBox, (height - close.height) / 2});
    return {width, height};
  }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    out.ops.push_back(graphics::FillRoundedRect{Rect::fromOffsetSize(origin, size()),
                                                config().style.cornerRadius,
                                                config().style.container});
  }
  bool solid() const override { return true; }
};

std::shared_ptr<Node> NoticeBox::createNode(const ElementPtr& self) const {
  return std::make_shared<NoticeBoxNode>(self);
}

// Its child as wide as the style allows within the area, at the bottom centre; the rest of
// the area lets the pointer through.
class NoticePlacement final : public LayoutElement {
 public:
  NoticePlacement(theme::NoticeStyle style, ElementPtr child)
      : style(std::move(style)), child(std::move(child)) {}
  std::shared_ptr<Node> createNode(const ElementPtr& self) const override;
  const theme::NoticeStyle style;
  const ElementPtr child;
};

class NoticePlacementNode final : public NodeOf<NoticePlacement> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override {
    const auto& s = config().style;
    Size area = c.biggestOr({s.maxWidth + 2 * s.margin, s.minHeight + 2 * s.margin});
    double width = std::clamp(area.width - 2 * s.margin, 0.0, s.maxWidth);
    if (Node* child = onlyChild()) {
      Size box = child->layout({width, width, 0, Constraints::kInfinity});
      // The bottom margin is fixed and a longer text moves the top edge up: in an area 800 high
      // with margin 16, a box of 48 starts at 736.
      placeChild(*child, {(area.width - width) / 2, area.height - s.margin - box.height});
    }
    return c.constrain(area);
  }
};

std::shared_ptr<Node> NoticePlacement::createNode(const ElementPtr& self) const {
  return std::make_shared<NoticePlacementNode>(self);
}

}  // namespace

std::shared_ptr<State> AlertDialog::createState() const {
  return std::make_shared<AlertDialogState>();
}

ElementPtr Notice::build(BuildScope& context) const {
  const auto style = theme::noticeStyle(context.theme());
  PointerHandlers handlers;
  // Captures its own copy of onClose, so the handler does not depend on this element staying
  // alive.
  handlers.onUp = [onClose = onClose](const PointerEvent&) {
    if (onClose) onClose();
  };
  SemanticsProperties closing;
  closing.role = SemanticsRole::button;
  closing.name = "Close";
  // Lets assistive technology close the notice through the same callback as the pointer.
  closing.onPress = onClose;
  auto close = make<Semantics>(
      std::move(closing),
      make<CursorRegion>(graphics::MouseCursor::click,
                         make<PointerListener>(
                             std::move(handlers),
                             make<ColorBox>(graphics::Color{0},
                                            make<Centered>(make<IconGlyph>(
                                                icons::close, style.iconSize, style.closeIcon))))));
  // A notice comes while the user is elsewhere: the reader says it without moving there.
  SemanticsProperties notice;
  notice.role = SemanticsRole::alert;
  notice.live = LiveRegion::polite;
  notice.texts = InnerTexts::name;
  return make<NoticePlacement>(
      style, make<Semantics>(std::move(notice),
                             make<NoticeBox>(style, make<TextBlock>(text, style.text), close)));
}

}  // namespace qv::ui
