#include "OrvantaApp/MenuShortcuts.h"

#include <QAction>
#include <QChar>

#include "OrvantaApp/KeyboardEventHandler.h"

namespace OrvantaApp {

namespace {

Qt::Key qtKeyOf(const std::string& key) {
    if (key == "space") return Qt::Key_Space;
    if (key == "delete") return Qt::Key_Delete;
    if (key == "escape") return Qt::Key_Escape;
    if (key == "home") return Qt::Key_Home;
    if (key == "end") return Qt::Key_End;
    if (key == "left") return Qt::Key_Left;
    if (key == "right") return Qt::Key_Right;
    if (key == "down") return Qt::Key_Down;
    if (key == "up") return Qt::Key_Up;
    // A printable character: Qt's key code is the character's upper-case code.
    const auto text = QString::fromStdString(key);
    if (text.size() == 1) return static_cast<Qt::Key>(text.at(0).toUpper().unicode());
    return Qt::Key_unknown;
}

}  // namespace

QKeySequence keySequenceOf(const KeyCombo& combo) {
    const auto key = qtKeyOf(combo.key);
    if (key == Qt::Key_unknown) return {};
    Qt::KeyboardModifiers modifiers;
    if (combo.modifiers & KeyCombo::command) modifiers |= Qt::ControlModifier;
    if (combo.modifiers & KeyCombo::option) modifiers |= Qt::AltModifier;
    if (combo.modifiers & KeyCombo::shift) modifiers |= Qt::ShiftModifier;
    if (combo.modifiers & KeyCombo::control) modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, key));
}

MenuShortcuts::MenuShortcuts(KeyboardShortcutManager& manager, QObject* parent) : QObject(parent), manager_(manager) {
    connect(&manager_, &KeyboardShortcutManager::changed, this, &MenuShortcuts::applyAll);
}

void MenuShortcuts::bind(QAction* item, ActionID action) {
    items_.emplace_back(item, action);
    apply(*item, action, manager_.shortcuts());
}

void MenuShortcuts::apply(QAction& item, ActionID action, const ShortcutTable& table) const {
    const auto bound = table.find(action);
    const bool owned =
        bound != table.end() && KeyboardEventHandler::matchAction(table, bound->second) == std::optional(action);
    item.setShortcut(owned ? keySequenceOf(bound->second) : QKeySequence());
}

void MenuShortcuts::applyAll() {
    const auto table = manager_.shortcuts();
    for (const auto& [item, action] : items_)
        if (item) apply(*item, action, table);
}

}  // namespace OrvantaApp
