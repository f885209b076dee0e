/*
 * Builds the Settings window, whose controls read their values from QSettings once, when their tab
 * is made, and write back as the user changes them. The small helpers boolControl and intPicker
 * tie one control to one key and announce that key through Preferences after storing it. The
 * Keyboard tab keeps no shortcuts of its own: it asks the manager to change them and rebuilds its
 * list when the manager reports a change. The settings object and the shortcut manager are held by
 * reference and must outlive the window.
 */
#include "OrvantaApp/SettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/Utf8Text.h"
#include "OrvantaApp/Preferences.h"

namespace OrvantaApp {

namespace {

// The key serves as the settings key, the announced name and the object name, so renaming it
// affects all three. The connection hangs on the parent and ends with it, but it refers to the
// settings object, which must live at least as long.
QCheckBox* boolControl(QSettings& settings, const QString& key, const QString& title, QWidget* parent,
                       bool fallback = true) {
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(key);
    // Set before the signal is connected, so loading a value neither writes it back nor announces
    // it.
    box->setChecked(settings.value(key, fallback).toBool());
    QObject::connect(box, &QCheckBox::toggled, parent, [&settings, key](bool on) {
        // Stored before the announcement, so that a listener which reads the key gets the new
        // value.
        settings.setValue(key, on);
        Preferences::shared().announce(key);
    });
    return box;
}

// Each choice pairs a label with the number that is stored, and lookups go by the number, so
// labels can be reworded or reordered freely. The fallback has to be one of the choices, or the
// picker could open with nothing selected.
QComboBox* intPicker(QSettings& settings, const QString& key, int fallback,
                     std::initializer_list<std::pair<const char*, int>> choices, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->setObjectName(key);
    for (const auto& [label, value] : choices) picker->addItem(label, value);
    const int stored = settings.value(key, fallback).toInt();
    const int at = picker->findData(stored);
    // A stored number that is not offered shows the fallback instead. A stored interval of 7
    // minutes shows as "5 minutes", and the 7 stays in the settings until another entry is picked.
    picker->setCurrentIndex(at >= 0 ? at : picker->findData(fallback));
    QObject::connect(picker, &QComboBox::currentIndexChanged, parent, [&settings, key, picker](int) {
        settings.setValue(key, picker->currentData().toInt());
        Preferences::shared().announce(key);
    });
    return picker;
}

// The group is made without a parent; adding it to the page's layout, which is already installed
// on the page, gives the page ownership of it.
QFormLayout* section(QVBoxLayout& page, const QString& title) {
    auto* group = new QGroupBox(title);
    auto* form = new QFormLayout(group);
    page.addWidget(group);
    return form;
}

}  // namespace

// The table is built on the first call and shared afterwards. The tabs below pass the same
// defaults as literals to their controls, so a default has to be changed in both places to stay
// the same.
const std::vector<std::pair<QString, QVariant>>& settingsDefaults() {
    static const std::vector<std::pair<QString, QVariant>> defaults{
        {"autoSaveEnabled", true},
        {"autoSaveIntervalMinutes", 5},
        {"defaultProjectLocation", "~/Documents/Orvanta"},
        {"showWelcomeOnLaunch", true},
        {"defaultFrameRate", 24},
        {"preRollDuration", 3},
        {"loopPlayback", false},
        {"audioScrubbing", true},
        {"proxyPlayback", false},
        {"timelineTrackHeight", 48},
        {"showThumbnails", true},
        {"showWaveforms", true},
        {"viewerOverlayTimecode", true},
        {"timelineOverlayOpacity", 0.7},
    };
    return defaults;
}

// The Window flag makes this a window of its own even when it has a parent. Each tab page is made
// without a parent and becomes owned by the tab widget when it is added.
SettingsView::SettingsView(QSettings& settings, KeyboardShortcutManager& shortcuts, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(settings) {
    setObjectName("settings");
    setWindowTitle("Settings");
    setFixedSize(550, 420);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("settingsTabs");
    tabs->addTab(generalTab(), appIcon("gear"), "General");
    keyboard_ = new KeyboardSettingsTab(shortcuts);
    tabs->addTab(keyboard_, appIcon("keyboard"), "Keyboard");
    tabs->addTab(playbackTab(), appIcon("play.rectangle"), "Playback");
    tabs->addTab(appearanceTab(), appIcon("paintbrush"), "Appearance");
    layout->addWidget(tabs);
}

QWidget* SettingsView::generalTab() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* project = section(*column, "Project");
    auto* autoSave = boolControl(settings_, "autoSaveEnabled", "Auto-save projects", page);
    project->addRow(autoSave);
    auto* interval = intPicker(settings_, "autoSaveIntervalMinutes", 5,
                               {{"1 minute", 1}, {"5 minutes", 5}, {"10 minutes", 10}, {"15 minutes", 15}}, page);
    auto* intervalLabel = new QLabel("Auto-save interval", page);
    project->addRow(intervalLabel, interval);
    const auto showInterval = [interval, intervalLabel](bool on) {
        interval->setVisible(on);
        intervalLabel->setVisible(on);
    };
    // Sets the first state by hand, since the box got its value before this connection existed.
    // The label is hidden together with the picker so that no lone caption stays in the form.
    showInterval(autoSave->isChecked());
    connect(autoSave, &QCheckBox::toggled, page, showInterval);

    auto* locationRow = new QWidget(page);
    auto* row = new QHBoxLayout(locationRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto* location =
        new QLineEdit(settings_.value("defaultProjectLocation", "~/Documents/Orvanta").toString(), locationRow);
    location->setObjectName("defaultProjectLocation");
    // textEdited fires for the user's typing but not for setText, so a folder chosen with Browse
    // is stored by that button's own handler and is not written a second time.
    connect(location, &QLineEdit::textEdited, page,
            [this](const QString& text) { settings_.setValue("defaultProjectLocation", text); });
    auto* browse = new QPushButton("Browse...", locationRow);
    connect(browse, &QPushButton::clicked, page, [this, location] {
        const auto chosen =
            QFileDialog::getExistingDirectory(this, "Choose Default Project Location", location->text());
        // An empty result means the folder dialog was cancelled; the stored location stays as it
        // was.
        if (chosen.isEmpty()) return;
        settings_.setValue("defaultProjectLocation", chosen);
        location->setText(chosen);
    });
    row->addWidget(location, 1);
    row->addWidget(browse);
    project->addRow("Default project location", locationRow);

    auto* startup = section(*column, "Startup");
    startup->addRow(boolControl(settings_, "showWelcomeOnLaunch", "Show welcome window on launch", page));
    column->addStretch();
    return page;
}

QWidget* SettingsView::playbackTab() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* timeline = section(*column, "Timeline");
    // The stored values are whole numbers, so the fractional rates are kept by their integer part:
    // 23.976 as 23 and 29.97 as 29. Code that reads this key has to map those two back to the
    // exact rates.
    timeline->addRow(
        "Default frame rate",
        intPicker(
            settings_, "defaultFrameRate", 24,
            {{"23.976 fps", 23}, {"24 fps", 24}, {"25 fps", 25}, {"29.97 fps", 29}, {"30 fps", 30}, {"60 fps", 60}},
            page));
    timeline->addRow("Pre-roll duration",
                     intPicker(settings_, "preRollDuration", 3,
                               {{"None", 0}, {"2 seconds", 2}, {"3 seconds", 3}, {"5 seconds", 5}}, page));
    // The fallback is given here because boolControl would otherwise assume true for a key that
    // was never stored.
    auto* loop = boolControl(settings_, "loopPlayback", "Loop playback", page, false);
    timeline->addRow(loop);
    auto* audio = section(*column, "Audio");
    auto* scrub = boolControl(settings_, "audioScrubbing", "Audio scrubbing", page);
    scrub->setAccessibleDescription("Play audio when scrubbing the timeline");
    audio->addRow(scrub);
    auto* performance = section(*column, "Performance");
    auto* proxy = boolControl(settings_, "proxyPlayback", "Use proxy media for playback", page, false);
    proxy->setAccessibleDescription("Use lower resolution proxy files for smoother playback");
    performance->addRow(proxy);
    column->addStretch();
    return page;
}

QWidget* SettingsView::appearanceTab() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* timeline = section(*column, "Timeline");
    timeline->addRow("Track height", intPicker(settings_, "timelineTrackHeight", 48,
                                               {{"Small", 32}, {"Medium", 48}, {"Large", 64}}, page));
    auto* thumbnails = boolControl(settings_, "showThumbnails", "Show video thumbnails", page);
    thumbnails->setAccessibleName("Show video thumbnails in timeline");
    timeline->addRow(thumbnails);
    auto* waveforms = boolControl(settings_, "showWaveforms", "Show audio waveforms", page);
    waveforms->setAccessibleName("Show audio waveforms in timeline");
    timeline->addRow(waveforms);
    auto* viewer = section(*column, "Viewer");
    auto* timecode = boolControl(settings_, "viewerOverlayTimecode", "Show timecode overlay", page);
    timecode->setAccessibleName("Show timecode overlay on viewer");
    viewer->addRow(timecode);
    auto* opacity = new QSlider(Qt::Horizontal, page);
    opacity->setObjectName("timelineOverlayOpacity");
    opacity->setRange(30, 100);
    // The setting is a fraction while the slider works in whole percent from 30 to 100. Clamping
    // brings a stored 0.1 up to 0.3, which shows as 30.
    const double stored = std::clamp(settings_.value("timelineOverlayOpacity", 0.7).toDouble(), 0.3, 1.0);
    // Adding a half rounds to the nearest percent. 0.57 × 100 comes out just under 57 in floating
    // point and would be cut to 56 without it.
    opacity->setValue(static_cast<int>(stored * 100 + 0.5));
    opacity->setAccessibleDescription(QString("%1 percent").arg(opacity->value()));
    // Runs for each value the slider reports, so a drag stores and announces the steps on the way;
    // 45 is stored as 0.45. The spoken percentage is renewed too, as it is plain text that does
    // not follow the slider.
    connect(opacity, &QSlider::valueChanged, page, [this, opacity](int value) {
        settings_.setValue("timelineOverlayOpacity", value / 100.0);
        Preferences::shared().announce("timelineOverlayOpacity");
        opacity->setAccessibleDescription(QString("%1 percent").arg(value));
    });
    viewer->addRow("Overlay opacity", opacity);
    column->addStretch();
    return page;
}

KeyboardSettingsTab::KeyboardSettingsTab(KeyboardShortcutManager& manager, QWidget* parent)
    : QWidget(parent), manager_(manager) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 12, 0, 8);
    top->addWidget(new QLabel("Preset:", this));
    preset_ = new QComboBox(this);
    preset_->setObjectName("presetPicker");
    preset_->setAccessibleName("Keyboard preset");
    preset_->setMaximumWidth(200);
    for (auto preset : allPresets) preset_->addItem(qs(rawValue(preset)));
    // The preset's enum value is used as the combo index, and the slot below uses the index to
    // look into allPresets, so that list must be in the order of the enum values, starting at
    // zero.
    preset_->setCurrentIndex(static_cast<int>(manager_.activePreset()));
    // Choosing a preset applies it, also the active one (which drops every override).
    connect(preset_, &QComboBox::activated, this,
            [this](int index) { manager_.applyPreset(allPresets[static_cast<std::size_t>(index)]); });
    top->addWidget(preset_);
    top->addStretch();
    auto* resetAll = new QPushButton("Reset All", this);
    resetAll->setObjectName("resetAll");
    resetAll->setAccessibleName("Reset all shortcuts");
    resetAll->setAccessibleDescription("Revert all keyboard shortcuts to the selected preset defaults");
    connect(resetAll, &QPushButton::clicked, this, [this] { manager_.resetAllToPreset(); });
    top->addWidget(resetAll);
    column->addLayout(top);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(0, 8, 0, 8);
    filters->addWidget(new QLabel("Category", this));
    category_ = new QComboBox(this);
    category_->setObjectName("categoryFilter");
    category_->setAccessibleName("Filter by category");
    category_->setMaximumWidth(160);
    // The item's data, not its label, is what filteredActions compares. "All" carries an empty
    // string, which is read there as no category filter.
    category_->addItem("All", QString());
    for (const auto& title : categories()) category_->addItem(title, title);
    // Connected only after the items are added. The first item added to an empty combo box changes
    // its current index, and a refresh at that moment would use search_ and list_ while they are
    // still null.
    connect(category_, &QComboBox::currentIndexChanged, this, [this](int) { refresh(); });
    filters->addWidget(category_);
    filters->addStretch();
    search_ = new QLineEdit(this);
    search_->setObjectName("shortcutSearch");
    search_->setPlaceholderText("Search");
    search_->setAccessibleName("Search shortcuts");
    search_->setMaximumWidth(180);
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    filters->addWidget(search_);
    column->addLayout(filters);
    list_ = new QListWidget(this);
    list_->setObjectName("shortcutList");
    list_->setAlternatingRowColors(true);
    column->addWidget(list_, 1);
    // Queued: a row's reset button must not be deleted while its click is being delivered.
    connect(
        &manager_, &KeyboardShortcutManager::changed, this,
        [this] {
            // Follows preset changes made elsewhere. The preset box reacts to activated, which
            // only the user's choice emits, so setting the index here does not apply the preset
            // again.
            preset_->setCurrentIndex(static_cast<int>(manager_.activePreset()));
            refresh();
        },
        Qt::QueuedConnection);
    refresh();
}

// The set drops repeated titles and sorts them in one step. The order is by character code, so
// capitals come before small letters.
std::vector<QString> KeyboardSettingsTab::categories() {
    std::set<QString> titles;
    for (auto action : allActions()) titles.insert(qs(category(action)));
    return {titles.begin(), titles.end()};
}

void KeyboardSettingsTab::setSearchText(const QString& text) { search_->setText(text); }

// A title that is not in the list selects "All" at index 0. The list is rebuilt through the combo
// box's signal, which is emitted only if the index really changes.
void KeyboardSettingsTab::setSelectedCategory(const QString& title) {
    const int at = category_->findData(title);
    category_->setCurrentIndex(at >= 0 ? at : 0);
}

// An action must pass both filters, and an empty filter passes everything. The result keeps the
// order of allActions. The category has to match exactly, while the search text may stand anywhere
// in the display name.
std::vector<ActionID> KeyboardSettingsTab::filteredActions() const {
    const auto selected = category_->currentData().toString();
    const auto search = search_->text();
    std::vector<ActionID> actions;
    for (auto action : allActions()) {
        if (!selected.isEmpty() && qs(category(action)) != selected) continue;
        if (!search.isEmpty() && !qs(displayName(action)).contains(search, Qt::CaseInsensitive)) continue;
        actions.push_back(action);
    }
    return actions;
}

// Rebuilds the list from nothing: clearing it deletes the items and their row widgets, so pointers
// to a row, its labels or its reset button must not be kept across a call.
void KeyboardSettingsTab::refresh() {
    list_->clear();
    for (auto action : filteredActions()) {
        const auto combo = manager_.shortcut(action);
        // An action without a shortcut keeps its row and shows an empty text in the shortcut
        // column.
        const auto text = combo ? QString::fromStdString(combo->displayString()) : QString();
        auto* item = new QListWidgetItem(list_);
        // Stores the action's raw name, so a row can be identified without relying on the text it
        // displays.
        item->setData(Qt::UserRole, qs(rawValue(action)));
        item->setData(Qt::AccessibleTextRole, qs(displayName(action)) + ": " + text);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 2, 6, 2);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(new QLabel(qs(displayName(action))));
        auto* categoryLabel = new QLabel(qs(category(action)));
        // A disabled label is drawn greyed, which sets the category apart from the action name; a
        // plain label takes no input that this could block.
        categoryLabel->setEnabled(false);
        auto small = categoryLabel->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        categoryLabel->setFont(small);
        names->addWidget(categoryLabel);
        layout->addLayout(names);
        layout->addStretch();
        auto* comboLabel = new QLabel(text);
        comboLabel->setObjectName("combo");
        comboLabel->setFont(QFont("monospace"));
        comboLabel->setMinimumWidth(80);
        comboLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Only overridden shortcuts get the highlight colour and, further down, a reset button.
        // The colour is read from the palette during the rebuild, so a palette change shows at the
        // next refresh.
        if (manager_.hasOverride(action)) {
            comboLabel->setStyleSheet(QString("color: %1;").arg(palette().highlight().color().name()));
        }
        layout->addWidget(comboLabel);
        if (manager_.hasOverride(action)) {
            auto* reset = new QPushButton(appIcon("arrow.uturn.backward"), QString());
            reset->setObjectName("resetShortcut");
            reset->setFlat(true);
            reset->setAccessibleName("Reset " + qs(displayName(action)) + " to preset default");
            // The action is captured by value because the loop variable is gone by the time of the
            // click. The row itself is left alone here; the list is renewed through the manager's
            // changed signal.
            connect(reset, &QPushButton::clicked, this, [this, action] { manager_.resetShortcut(action); });
            layout->addWidget(reset);
        }
        // The item does not take its height from the widget placed on it, so the size is copied
        // over, after the labels and the button are in the layout. The list then takes ownership
        // of the row.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
}

}  // namespace OrvantaApp
