/*
 * Replaces a leading tilde with the home folder.
 */
#include "OrvantaApp/Common/HomePath.h"

#include <QDir>

namespace OrvantaApp {

QString withHomeExpanded(const QString& text) {
    // mid(1) keeps the slash; "~name" does not match.
    if (text == "~" || text.startsWith("~/")) return QDir::homePath() + text.mid(1);
    return text;
}

}  // namespace OrvantaApp
