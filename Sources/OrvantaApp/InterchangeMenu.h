#pragma once
// The File menu's way to other editors: Import ▸ "EDL…" and "FCPXML…" read a chosen file through the
// interchange facade and load its cut into the timeline as one undo step; Export ▸ "EDL…" and
// "FCPXML…" write the timeline to a chosen file. Lists are read and written at the project's frame rate.
// What an import noticed without refusing the file (events skipped, transitions, titles or markers left
// out, media not found) is shown in a list beside the window ("Import Report"); every outcome, failures
// included, also goes to the window's report. Main executor only.
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OrvantaApp/AppContext.h"
#include "OrvantaApp/EngineServices.h"

class QMainWindow;
class QMenu;
class QWidget;

namespace OrvantaApp {

/// Adds the "Import" and "Export" submenus to `file`.
void addInterchangeMenus(QMenu& file, AppContext& context, QMainWindow& window, EngineServices::Report report);

/// Shows (or refreshes) the window's import report: a title naming the file and one line per item.
void showImportReport(QMainWindow& window, const QString& file, const std::vector<std::string>& lines);

/// The App's file chooser: the platform's open or save dialog.
std::optional<std::filesystem::path> chooseFileWithDialog(QWidget* parent, const QString& title, const QString& filter,
                                                          bool forSaving);

}  // namespace OrvantaApp
