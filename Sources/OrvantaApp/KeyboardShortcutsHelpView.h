#pragma once
// KeyboardShortcutsHelpView: the read-only "Keyboard Shortcuts" reference window. Lists every action by
// category with the combination in force (preset plus overrides), and follows the shortcut manager.
#include <QWidget>

#include <utility>
#include <vector>

#include "OrvantaApp/KeyboardShortcutManager.h"

class QLabel;
class QVBoxLayout;

namespace OrvantaApp {

class KeyboardShortcutsHelpView final : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardShortcutsHelpView(KeyboardShortcutManager& manager, QWidget* parent = nullptr);
    /// The nine categories in fixed order, each with its actions in declaration order.
    static std::vector<std::pair<QString, std::vector<ActionID>>> groupedActions();
    void refresh();

private:
    KeyboardShortcutManager& manager_;
    QLabel* preset_ = nullptr;
    QWidget* sections_ = nullptr;
    QVBoxLayout* sectionsLayout_ = nullptr;
};

}  // namespace OrvantaApp
