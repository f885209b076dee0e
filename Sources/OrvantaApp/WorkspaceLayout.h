#pragma once
// WorkspaceLayout: the panels of one main window, each built once, arranged in the layout of the current
// workspace. A workspace's splitters are made the first time it is shown; switching moves the shared panels
// (viewer, timeline, sidebar, inspector) into the new workspace's splitters and shows or hides the panels its
// configuration names, so every panel keeps its state (its choices, scroll, open tab) and every splitter its
// sizes while the editor runs. `saveState` and `restoreState` carry the splitter sizes across starts.
//
// Layouts (a flag-controlled panel is hidden while its flag is off):
//   Edit:    vertical { horizontal { sidebar?, viewer, inspector? }, timeline }
//   Color:   vertical { horizontal { viewer, scopes? }, colour page?, timeline }
//   Audio:   vertical { horizontal { viewer, mixer? }, timeline }
//   Effects: vertical { horizontal { sidebar?, vertical { viewer, node editor }, inspector? }, timeline }
//   Deliver: horizontal { viewer, deliver page }
// Main thread only.
#include <QByteArray>
#include <QStackedWidget>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "OrvantaApp/WorkspaceManager.h"

class QSplitter;

namespace OrvantaApp {

class WorkspaceLayout final : public QStackedWidget {
    Q_OBJECT
public:
    enum class Panel { sidebar, viewer, inspector, timeline, scopes, colorGrading, mixer, nodeEditor, deliver };
    /// Builds a panel; called at most once per panel, when a workspace first needs it.
    using Factory = std::function<QWidget*(Panel)>;

    explicit WorkspaceLayout(Factory factory, QWidget* parent = nullptr);

    /// Shows `type`'s layout with the panels `configuration` names.
    void install(WorkspaceType type, const WorkspaceConfiguration& configuration);
    /// The workspace's splitters, outermost first; empty before it was first shown.
    std::vector<QSplitter*> splitters(WorkspaceType type) const;

    /// The sizes of every splitter made so far, and those kept from an earlier start.
    QByteArray saveState() const;
    /// Takes sizes saved by `saveState` (a workspace not shown yet gets them when it is); bad data is ignored.
    void restoreState(const QByteArray& state);

private:
    struct Page {
        QSplitter* root = nullptr;
        QSplitter* upper = nullptr;
        QSplitter* middle = nullptr;
    };
    QWidget* panel(Panel which);
    Page& page(WorkspaceType type);
    void remember(WorkspaceType type);
    void restoreSizes(WorkspaceType type);

    Factory factory_;
    std::map<Panel, QWidget*> panels_;
    std::map<WorkspaceType, Page> pages_;
    // Per workspace, the sizes of its splitters (outermost first) to give back when it is shown again.
    std::map<WorkspaceType, std::vector<QList<int>>> sizes_;
    std::optional<WorkspaceType> current_;
};

}  // namespace OrvantaApp
