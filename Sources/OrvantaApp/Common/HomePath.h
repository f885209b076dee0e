#pragma once
// Paths the user types or the settings hold: a leading "~" names the home folder, as in a shell.
#include <QString>

namespace OrvantaApp {

/// `text` with a leading "~" or "~/" replaced by the home folder; any other text as it is.
QString withHomeExpanded(const QString& text);

}  // namespace OrvantaApp
