/*
 * Gives each bound menu item its key from the manager's table on binding and again after every
 * change.
 */
#include "OrvantaApp/MenuShortcuts.h"

#include <QAction>

#include "OrvantaApp/KeyboardEventHandler.h"

namespace OrvantaApp {

MenuShortcuts::MenuShortcuts(KeyboardShortcutManager& manager, QObject* parent) : QObject(parent), manager_(manager) {
    connect(&manager_, &KeyboardShortcutManager::changed, this, &MenuShortcuts::applyAll);
}

void MenuShortcuts::bind(QAction* item, ActionID action) {
    items_.emplace_back(item, action);
    apply(*item, action, manager_.shortcuts());
}

void MenuShortcuts::apply(QAction& item, ActionID action, const ShortcutTable& table) const {
    // An action that has no entry, or whose combination matchAction gives to another action, gets
    // an empty sequence, which also clears a key set earlier.
    const auto bound = table.find(action);
    const bool owned =
        bound != table.end() && KeyboardEventHandler::matchAction(table, bound->second) == std::optional(action);
    item.setShortcut(owned ? keySequenceOf(bound->second) : QKeySequence());
}

void MenuShortcuts::applyAll() {
    const auto table = manager_.shortcuts();
    // An item destroyed since binding reads as null through its QPointer.
    for (const auto& [item, action] : items_)
        if (item) apply(*item, action, table);
}

}  // namespace OrvantaApp
