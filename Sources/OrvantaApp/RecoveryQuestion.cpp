#include "OrvantaApp/RecoveryQuestion.h"

#include <QMessageBox>
#include <QPushButton>

namespace OrvantaApp {

RecoveryAnswer askToRecover(QWidget* parent, const QString& discardedFolder) {
    QMessageBox box(QMessageBox::Question, "Recover Unsaved Work",
                    "The editor ended last time without saving the project it had open. Recover the work it "
                    "auto-saved?",
                    QMessageBox::NoButton, parent);
    box.setObjectName("recoverUnsavedWork");
    box.setInformativeText("Discard puts the auto-saved copy aside in “" + discardedFolder +
                           "”, replacing the copy discarded before it.");
    auto* recover = box.addButton("Recover", QMessageBox::AcceptRole);
    auto* discard = box.addButton("Discard", QMessageBox::DestructiveRole);
    box.setDefaultButton(recover);
    // Escape and the window's close button answer as Recover: nothing but the Discard button gives the work up.
    box.setEscapeButton(recover);
    box.exec();
    return box.clickedButton() == discard ? RecoveryAnswer::discard : RecoveryAnswer::recover;
}

}  // namespace OrvantaApp
