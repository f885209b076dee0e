#pragma once
// MenuShortcuts: the key equivalents that menu items show and answer to, taken from the shortcut manager's
// effective table and brought up to date whenever it changes (a preset chosen or a key reset in Settings).
// A combination that the table gives to several actions belongs to the first in declaration order, as the
// window's key handler decides ties, so no two items share a key and neither goes silent as ambiguous.
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

#include "OrvantaApp/KeyboardShortcutManager.h"

class QAction;

namespace OrvantaApp {

class MenuShortcuts final : public QObject {
    Q_OBJECT
public:
    MenuShortcuts(KeyboardShortcutManager& manager, QObject* parent);

    /// Gives `item` the action's key now and after every change of the table.
    void bind(QAction* item, ActionID action);

private:
    void apply(QAction& item, ActionID action, const ShortcutTable& table) const;
    void applyAll();

    KeyboardShortcutManager& manager_;
    std::vector<std::pair<QPointer<QAction>, ActionID>> items_;
};

}  // namespace OrvantaApp
