#pragma once
// KeyboardEventHandler: the key shortcuts of one main window. Installed, it watches the application's
// key events (an event filter on the QApplication) and acts only on those whose target lies in its own
// window; a key meant for a text entry (line edit, text edit, spin box, editable combo box) always
// reaches it, and so do the arrow, Home, End and page keys of a focused slider. A key is turned into a key text and a
// modifier set and looked up in the shortcut manager's effective table, scanned in action declaration order: when two
// actions share a combination, the one declared first decides, every time. File and track actions, Toggle Sidebar and
// Toggle Inspector are left to the menu bar; every other bound action is performed and the key consumed, so a menu item
// with the same key does not run a second time.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvantaApp/KeyboardShortcutManager.h"
#include "OrvantaApp/WorkspaceManager.h"

class QKeyEvent;
class QWidget;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class KeyboardEventHandler final : public QObject {
    Q_OBJECT
public:
    using ToolCallback = std::function<void(EditingTool)>;
    using WorkspaceCallback = std::function<void(WorkspaceType)>;
    using MessageCallback = std::function<void(bool ok, const std::string& message)>;

    KeyboardEventHandler(QWidget& window, KeyboardShortcutManager& shortcuts, QObject* parent = nullptr);
    ~KeyboardEventHandler() override;

    void install(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, ToolCallback onToolChange,
                 WorkspaceCallback onWorkspaceChange, MessageCallback onMessage = {});
    void uninstall();
    bool isInstalled() const { return installed_; }

    /// The key text of a key: "space", "delete", "escape", "home", "end", "left", "right", "down", "up"
    /// or the lower-case character; Shift+digit reads as the digit on layouts where Shift gives a symbol.
    static std::string normalizedKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);
    static std::int64_t modifierValue(Qt::KeyboardModifiers modifiers);
    /// The action bound to the combination in `table`, the first in declaration order.
    static std::optional<ActionID> matchAction(const ShortcutTable& table, const KeyCombo& combo);
    /// True when the action is performed here; false when its key is left to the menu bar.
    static bool isHandledHere(ActionID action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<ActionID> actionFor(QObject* target, QKeyEvent& event) const;
    void dispatchAction(ActionID action, OrvantaAPI::OrvantaEngine& engine);

    QPointer<QWidget> window_;
    KeyboardShortcutManager& shortcuts_;
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    ToolCallback toolBinding_;
    WorkspaceCallback workspaceBinding_;
    MessageCallback messages_;
    bool installed_ = false;
};

}  // namespace OrvantaApp
