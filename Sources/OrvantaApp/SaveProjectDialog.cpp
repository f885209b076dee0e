/*
 * Turns a project name and a parent folder into one path. Each edit to either field runs refresh,
 * which enables Save only while projectFolder gives a path, so one rule decides both what can be
 * accepted and what is returned. Callers can go through choose, which builds the dialog, blocks in
 * exec and reads the path from the fields once Save has closed it.
 */
#include "OrvantaApp/SaveProjectDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "OrvantaApp/Common/HomePath.h"

namespace OrvantaApp {

SaveProjectDialog::SaveProjectDialog(const std::filesystem::path& location, const QString& name, QWidget* parent)
    : QDialog(parent) {
    setObjectName("saveProjectDialog");
    setWindowTitle("Save Project As");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(name, this);
    name_->setObjectName("projectName");
    name_->setAccessibleName("Project name");
    form->addRow("Name:", name_);
    auto* row = new QHBoxLayout;
    location_ = new QLineEdit(QString::fromStdString(location.string()), this);
    location_->setObjectName("projectLocation");
    location_->setAccessibleName("Project location");
    location_->setAccessibleDescription("The folder in which the project's own folder is made");
    auto* browse = new QPushButton("Browse...", this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const auto chosen = QFileDialog::getExistingDirectory(this, "Choose Project Location", location_->text());
        if (!chosen.isEmpty()) location_->setText(chosen);
    });
    // The whole path shows where it fits, and its start (the part that tells where it is) where it does not.
    const auto fitLocation = [this] {
        // The 24 pixels are room beyond the bare text. A path 300 pixels wide asks for 324, one of
        // 100 is raised to 240 and one of 900 is held to 640.
        const int wanted = location_->fontMetrics().horizontalAdvance(location_->text()) + 24;
        location_->setMinimumWidth(std::clamp(wanted, 240, 640));
        location_->setCursorPosition(0);
    };
    // Slots run in the order they were connected, so this one measures the text after the slot
    // above has put the chosen folder in.
    connect(browse, &QPushButton::clicked, this, fitLocation);
    fitLocation();
    row->addWidget(location_, 1);
    row->addWidget(browse);
    form->addRow("Location:", row);
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    save_ = buttons->button(QDialogButtonBox::Save);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(location_, &QLineEdit::textChanged, this, [this] { refresh(); });
    name_->selectAll();
    // Sets the button for the starting values: the fields were filled before textChanged was
    // connected, so no signal has done it.
    refresh();
}

bool SaveProjectDialog::isUsableName(const QString& name) {
    // Spaces around the name do not count, so " .. " is refused just as ".." is. projectFolder
    // trims the same way when it builds the path.
    const auto trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != "." && trimmed != ".." && !trimmed.contains('/') &&
           !trimmed.contains(QChar(0));
}

std::optional<std::filesystem::path> SaveProjectDialog::projectFolder() const {
    // "~" is the home folder, as the settings' default location writes it; a relative location would land
    // wherever the editor was started, a place the user cannot see.
    const auto location = withHomeExpanded(location_->text().trimmed());
    if (!QDir::isAbsolutePath(location) || !isUsableName(name_->text())) return std::nullopt;
    // Only joins the parts and does not touch the disk: "/work" and " Demo " give /work/Demo.
    return std::filesystem::path(location.toStdString()) / name_->text().trimmed().toStdString();
}

void SaveProjectDialog::refresh() { save_->setEnabled(projectFolder().has_value()); }

std::optional<std::filesystem::path> SaveProjectDialog::choose(QWidget* parent, const std::filesystem::path& location,
                                                               const QString& name) {
    SaveProjectDialog dialog(location, name, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.projectFolder();
}

}  // namespace OrvantaApp
