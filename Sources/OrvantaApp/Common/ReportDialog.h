#pragma once
// ReportDialog: a list of what an operation left out or could not find, shown beside the window after the
// operation succeeded (an interchange import, a project opened). One dialog of each name per window: showing it
// again refreshes it. Its children are named after it, "<name>Heading" and "<name>List", so tests find them.
#include <QString>

#include <string>
#include <vector>

class QMainWindow;

namespace OrvantaApp {

struct ReportDialogText {
    /// The dialog's object name.
    QString name;
    QString title;
    QString heading;
};

/// Shows (or refreshes) the window's report dialog `text.name`: the heading and one line per item.
void showReportDialog(QMainWindow& window, const ReportDialogText& text, const std::vector<std::string>& lines);

}  // namespace OrvantaApp
