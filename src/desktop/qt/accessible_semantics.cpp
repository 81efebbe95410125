/*
 * Translates toolkit semantics into Qt's accessibility terms, with free functions that keep no
 * state between calls. One group answers for a single node: its role, text, states and actions.
 * Action names go out through accessibleActions and come back through semanticsActionNamed, which
 * accepts just what the node lists. noticesFor works on a whole tree change instead, turning lists
 * of changed ids into ordered events for nodes present in the new index.
 */
#include "desktop/qt/accessible_semantics.h"

#include <QAccessibleActionInterface>
#include <algorithm>
#include <string_view>

#include "desktop/common/reader_text.h"

namespace qv::desktop {

QAccessible::Role accessibleRole(ui::SemanticsRole role) {
  switch (role) {
    case ui::SemanticsRole::window:
      return QAccessible::Window;
    case ui::SemanticsRole::group:
      return QAccessible::Grouping;
    case ui::SemanticsRole::text:
      return QAccessible::StaticText;
    case ui::SemanticsRole::button:
      return QAccessible::Button;
    case ui::SemanticsRole::heading:
      return QAccessible::Heading;
    case ui::SemanticsRole::progressIndicator:
      return QAccessible::ProgressBar;
    case ui::SemanticsRole::dialog:
      return QAccessible::Dialog;
    case ui::SemanticsRole::alert:
      return QAccessible::AlertMessage;
    case ui::SemanticsRole::webView:
      return QAccessible::Pane;
    case ui::SemanticsRole::document:
      return QAccessible::Document;
    case ui::SemanticsRole::link:
      return QAccessible::Link;
    case ui::SemanticsRole::textField:
      return QAccessible::EditableText;
    case ui::SemanticsRole::checkBox:
      return QAccessible::CheckBox;
    case ui::SemanticsRole::radioButton:
      return QAccessible::RadioButton;
    case ui::SemanticsRole::comboBox:
      return QAccessible::ComboBox;
    case ui::SemanticsRole::list:
      return QAccessible::List;
    case ui::SemanticsRole::listItem:
      return QAccessible::ListItem;
    case ui::SemanticsRole::image:
      return QAccessible::Graphic;
    case ui::SemanticsRole::other:
      return QAccessible::Client;
  }
  // Catches a value with no case above; without a default label, a compiler can warn when a new
  // role is left out.
  return QAccessible::Client;
}

QString accessibleText(const std::string& utf8) {
  const std::string_view kept = readerText(utf8);
  // The length is passed because a string_view need not end in NUL, and the kept text may stop
  // before the string does.
  return QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
}

QAccessible::State accessibleState(const ui::SemanticsNode& node) {
  QAccessible::State state;
  state.focusable = (node.states & ui::kSemanticsFocusable) != 0;
  state.focused = (node.states & ui::kSemanticsFocused) != 0;
  state.busy = (node.states & ui::kSemanticsBusy) != 0;
  state.disabled = (node.states & ui::kSemanticsDisabled) != 0;
  // Checkable comes from the role, not from a state bit, so an unticked box still reads as one
  // that can be ticked.
  const bool checkable =
      node.role == ui::SemanticsRole::checkBox || node.role == ui::SemanticsRole::radioButton;
  state.checkable = checkable;
  state.checked = (node.states & ui::kSemanticsChecked) != 0;
  // Only a text field takes typing (from the keyboard); every other value is for reading.
  state.editable = node.role == ui::SemanticsRole::textField;
  state.readOnly = !state.editable;
  state.linked = node.role == ui::SemanticsRole::link;
  return state;
}

QStringList accessibleActions(const ui::SemanticsNode& node) {
  QStringList names;
  for (const ui::SemanticsAction action : node.actions) {
    // Whatever is not press becomes Qt's set-focus action, so a new kind of action needs a branch
    // here and in semanticsActionNamed.
    const QString name = action == ui::SemanticsAction::press
                             ? QAccessibleActionInterface::pressAction()
                             : QAccessibleActionInterface::setFocusAction();
    // Repeats are dropped and the first place kept: press, focus, press gives press, then set
    // focus.
    if (!names.contains(name)) names.push_back(name);
  }
  return names;
}

std::optional<ui::SemanticsAction> semanticsActionNamed(const ui::SemanticsNode& node,
                                                        const QString& name) {
  std::optional<ui::SemanticsAction> action;
  if (name == QAccessibleActionInterface::pressAction()) action = ui::SemanticsAction::press;
  if (name == QAccessibleActionInterface::setFocusAction()) action = ui::SemanticsAction::focus;
  // A name Qt knows is not enough: press asked of a node that lists only focus gives nothing.
  if (!action ||
      std::find(node.actions.begin(), node.actions.end(), *action) == node.actions.end()) {
    return std::nullopt;
  }
  return action;
}

// Groups are appended in turn without merging, so one node can get several events: a renamed live
// node that is also in `announce` gets NameChanged and later ObjectShow.
std::vector<AccessibleNotice> noticesFor(const SemanticsChanges& changes,
                                         const std::vector<std::int64_t>& announce,
                                         const SemanticsIndex& after) {
  std::vector<AccessibleNotice> notices;
  // Nodes of the old tree only have no interface left to raise on.
  const auto add = [&](QAccessible::Event event, std::int64_t id) {
    if (after.find(id)) notices.push_back({event, id});
  };
  for (const std::int64_t id : changes.childrenChanged) add(QAccessible::ObjectReorder, id);
  for (const std::int64_t id : changes.renamed) add(QAccessible::NameChanged, id);
  for (const std::int64_t id : changes.revalued) add(QAccessible::DescriptionChanged, id);
  if (changes.focused) add(QAccessible::Focus, *changes.focused);
  for (const std::int64_t id : announce) {
    const ui::SemanticsNode* node = after.find(id);
    if (node && node->live != ui::LiveRegion::off) add(QAccessible::ObjectShow, id);
  }
  return notices;
}

}  // namespace qv::desktop
