#pragma once
// SettingsView: the Settings window, four tabs at 550 × 420. General, Playback and Appearance edit
// fourteen preferences in QSettings, each written as soon as its control changes and announced through
// Preferences, so that it takes effect at once; the Keyboard tab shows
// the shortcut manager's effective table, filters it and resets overrides.
#include <QVariant>
#include <QWidget>

#include <vector>

#include "OrvantaApp/KeyboardShortcutManager.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QSettings;

namespace OrvantaApp {

/// The fourteen preference keys with their defaults, in the order the tabs show them.
const std::vector<std::pair<QString, QVariant>>& settingsDefaults();

class KeyboardSettingsTab final : public QWidget {
    Q_OBJECT
public:
    KeyboardSettingsTab(KeyboardShortcutManager& manager, QWidget* parent = nullptr);
    /// The actions the list shows: the category filter, then the display-name search (case-insensitive).
    std::vector<ActionID> filteredActions() const;
    /// The distinct category titles, sorted: "Clip", "Edit", "File", …
    static std::vector<QString> categories();
    void setSearchText(const QString& text);
    void setSelectedCategory(const QString& category);  // empty: all
    QListWidget& list() { return *list_; }

private:
    void refresh();
    KeyboardShortcutManager& manager_;
    QComboBox* preset_ = nullptr;
    QComboBox* category_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
};

class SettingsView final : public QWidget {
    Q_OBJECT
public:
    /// Over `settings` (kept by reference) and the shortcut manager.
    SettingsView(QSettings& settings, KeyboardShortcutManager& shortcuts, QWidget* parent = nullptr);
    KeyboardSettingsTab& keyboardTab() { return *keyboard_; }

private:
    QWidget* generalTab();
    QWidget* playbackTab();
    QWidget* appearanceTab();

    QSettings& settings_;
    KeyboardSettingsTab* keyboard_ = nullptr;
};

}  // namespace OrvantaApp
