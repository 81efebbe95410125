#pragma once

// The window's semantics in the terms of Qt's accessibility: what a node's interface answers
// for its role, states and actions, and which accessibility events tell a reader what changed
// with a new tree.

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/common/semantics_index.h"
#include "toolkit/ui/semantics_tree.h"

namespace qv::desktop {

QAccessible::Role accessibleRole(ui::SemanticsRole role);
// A node's text as a reader is given it: cut as desktop::readerText cuts it.
QString accessibleText(const std::string& utf8);
QAccessible::State accessibleState(const ui::SemanticsNode& node);
// Qt's names of the node's actions (QAccessibleActionInterface), in the node's order.
QStringList accessibleActions(const ui::SemanticsNode& node);
// The node's action a Qt action name stands for; none for a name it does not offer.
std::optional<ui::SemanticsAction> semanticsActionNamed(const ui::SemanticsNode& node,
                                                        const QString& name);

struct AccessibleNotice {
  QAccessible::Event event = QAccessible::InvalidEvent;
  std::int64_t id = 0;
  bool operator==(const AccessibleNotice&) const = default;
};
// The events for a new tree, in the order raised: children, names, values (a node's value is
// its description on AT-SPI), the focus, then what live nodes announce. Qt 6.4 has no
// announcement event and its AT-SPI bridge drops QAccessible::Alert: a live node that appears
// or changes is shown again (AT-SPI's showing state, which readers present for alerts).
std::vector<AccessibleNotice> noticesFor(const SemanticsChanges& changes,
                                         const std::vector<std::int64_t>& announce,
                                         const SemanticsIndex& after);

}  // namespace qv::desktop
