/*
 * Shows a reference window of all actions, grouped by category, with their current combinations.
 * The constructor builds the fixed frame once: title, preset label and an empty scroll area.
 * `refresh` then fills the scroll area from the manager, and runs again on each `changed` signal,
 * discarding the old sections and building new ones.
 */
#include "OrvantaApp/KeyboardShortcutsHelpView.h"

#include "OrvantaApp/Common/Utf8Text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace OrvantaApp {

// The titles set the order of the groups and must match the strings `category` returns; an action
// whose category is not listed would be left out. Within a group, actions keep declaration order,
// and a title without actions gives no group.
std::vector<std::pair<QString, std::vector<ActionID>>> KeyboardShortcutsHelpView::groupedActions() {
    static const char* const titles[] = {"File", "Edit",     "Playback",  "Tools", "Mark",
                                         "Clip", "Timeline", "Workspace", "View"};
    std::vector<std::pair<QString, std::vector<ActionID>>> groups;
    for (const char* title : titles) {
        std::vector<ActionID> actions;
        for (auto action : allActions()) {
            if (category(action) == title) actions.push_back(action);
        }
        if (!actions.empty()) groups.emplace_back(title, std::move(actions));
    }
    return groups;
}

// `Qt::Window` makes this a separate top-level window even when it has a parent, which still owns
// it.
KeyboardShortcutsHelpView::KeyboardShortcutsHelpView(KeyboardShortcutManager& manager, QWidget* parent)
    : QWidget(parent, Qt::Window), manager_(manager) {
    setObjectName("keyboard-shortcuts-reference");
    setWindowTitle("Keyboard Shortcuts");
    resize(600, 500);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel("Keyboard Shortcuts", this);
    auto big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    header->addWidget(title);
    header->addStretch();
    preset_ = new QLabel(this);
    preset_->setObjectName("presetLabel");
    // Disabled only to draw the text in the palette's muted colour.
    preset_->setEnabled(false);
    header->addWidget(preset_);
    column->addLayout(header);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    sections_ = new QWidget;
    // The layout is installed before `setWidget`, as `QScrollArea` requires for the content to
    // show. The scroll area then owns `sections_`.
    sectionsLayout_ = new QVBoxLayout(sections_);
    sectionsLayout_->setSpacing(20);
    scroll->setWidget(sections_);
    column->addWidget(scroll, 1);
    // With `this` as context object, Qt drops the connection when the view is destroyed, so the
    // lambda can't run on a dead view.
    connect(&manager_, &KeyboardShortcutManager::changed, this, [this] { refresh(); });
    refresh();
}

void KeyboardShortcutsHelpView::refresh() {
    preset_->setText("Preset: " + qs(rawValue(manager_.activePreset())));
    // `takeAt` hands over the layout item but not its widget, so each is disposed of separately.
    // The trailing stretch is an item without a widget.
    while (auto* item = sectionsLayout_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            // Deletion waits for the event loop, so the old section is detached now; otherwise it
            // would remain a child of `sections_` beside its replacement with the same object
            // name.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& [title, actions] : groupedActions()) {
        auto* section = new QWidget;
        section->setObjectName("section." + title);
        section->setAccessibleName(title + " shortcuts");
        auto* layout = new QVBoxLayout(section);
        layout->setSpacing(6);
        auto* heading = new QLabel(title);
        auto bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setStyleSheet(QString("color: %1;").arg(palette().highlight().color().name()));
        layout->addWidget(heading);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(4, 0, 4, 0);
        grid->setVerticalSpacing(4);
        grid->setColumnMinimumWidth(0, 160);
        grid->setColumnMinimumWidth(1, 120);
        grid->setColumnStretch(0, 1);
        int row = 0;
        for (auto action : actions) {
            grid->addWidget(new QLabel(qs(displayName(action))), row, 0, Qt::AlignLeft);
            const auto combo = manager_.shortcut(action);
            // An action without a combination keeps its row, with an empty key label.
            auto* keys = new QLabel(combo ? QString::fromStdString(combo->displayString()) : QString());
            keys->setObjectName(QString("combo.") + qs(rawValue(action)));
            keys->setFont(QFont("monospace"));
            keys->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(keys, row, 1, Qt::AlignRight);
            ++row;
        }
        // The row labels were made without a parent; attaching the grid to the section's layout
        // gives them to the section.
        layout->addLayout(grid);
        sectionsLayout_->addWidget(section);
    }
    // Takes up spare height so that the sections stay together at the top. It is added anew each
    // time because the loop above removes it.
    sectionsLayout_->addStretch();
}

}  // namespace OrvantaApp
