/*
 * Shows a list of report lines in a non-modal dialog that the main window owns. The first call for
 * a name builds the dialog; later calls find it by object name and only replace its title, heading
 * and lines. The name must therefore belong to this kind of dialog alone within the window.
 */
#include "OrvantaApp/Common/ReportDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QVBoxLayout>

namespace OrvantaApp {

void showReportDialog(QMainWindow& window, const ReportDialogText& text, const std::vector<std::string>& lines) {
    auto* dialog = window.findChild<QDialog*>(text.name);
    if (!dialog) {
        dialog = new QDialog(&window);
        dialog->setObjectName(text.name);
        auto* layout = new QVBoxLayout(dialog);
        auto* heading = new QLabel(dialog);
        heading->setObjectName(text.name + "Heading");
        heading->setWordWrap(true);
        layout->addWidget(heading);
        auto* list = new QListWidget(dialog);
        list->setObjectName(text.name + "List");
        list->setWordWrap(true);
        layout->addWidget(list);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        // Closing only hides the dialog, so the next call finds it again, with the size the user
        // gave it.
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::hide);
        layout->addWidget(buttons);
        dialog->resize(560, 320);
    }
    dialog->setWindowTitle(text.title);
    dialog->findChild<QLabel*>(text.name + "Heading")->setText(text.heading);
    auto* list = dialog->findChild<QListWidget*>(text.name + "List");
    list->clear();
    for (const auto& line : lines) list->addItem(QString::fromStdString(line));
    dialog->show();
    // A dialog that was already open may lie behind other windows; show alone would not bring it
    // forward.
    dialog->raise();
}

}  // namespace OrvantaApp
