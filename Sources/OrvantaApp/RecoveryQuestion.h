#pragma once
// The question a start asks when the editor ended last time without the user deciding about unsaved work
// (killed or crashed) and left an auto-saved copy: "Recover Unsaved Work". Recover is the default, so Enter,
// Escape and closing the question all keep the work; only the Discard button gives it up.
#include <QString>

class QWidget;

namespace OrvantaApp {

enum class RecoveryAnswer { recover, discard };

/// Asks modally. `discardedFolder` is where Discard moves the copy (named in the question).
RecoveryAnswer askToRecover(QWidget* parent, const QString& discardedFolder);

}  // namespace OrvantaApp
