/*
 * Keeps a copy of the updater's ability to check, signals when that copy changes, and lets a check
 * through only while it is true.
 */
#include "OrvantaApp/UpdateManager.h"

#include <QPointer>

namespace OrvantaApp {

UpdateManager::UpdateManager(std::unique_ptr<Updater> updater, QObject* parent)
    : QObject(parent), updater_(std::move(updater)) {
    setCanCheck(updater_->canCheckForUpdates());
    // The QPointer becomes null when the manager is destroyed, so a later callback does nothing.
    updater_->observeCanCheck([self = QPointer<UpdateManager>(this)](bool value) {
        if (self) self->setCanCheck(value);
    });
}

void UpdateManager::checkForUpdates() {
    if (canCheck_) updater_->checkForUpdates();
}

void UpdateManager::setCanCheck(bool value) {
    if (value == canCheck_) return;
    canCheck_ = value;
    Q_EMIT canCheckForUpdatesChanged(value);
}

}  // namespace OrvantaApp
