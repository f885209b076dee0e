#pragma once
// ToolbarView: the editing bar above the timeline — the three editing tools (Selection A, Trim T,
// Blade B; the current one highlighted), the snapping switch (N) and the Add Track menu (a video or an
// audio track appended after the last of its kind). The tool belongs to the main window: the bar shows
// it and sets it through `toolChosen`; snapping lives in the timeline's snap model, whose changes the
// bar follows wherever they come from. Main executor only.
#include <QWidget>

#include <memory>
#include <vector>

#include "OrvantaApp/WorkspaceManager.h"
#include "Platform/Core/ScopedConnection.h"

class QToolButton;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class ToolbarView final : public QWidget {
    Q_OBJECT
public:
    ToolbarView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, EditingTool tool, QWidget* parent = nullptr);

    /// Shows `tool` as the current one.
    void setTool(EditingTool tool);
    QToolButton* toolButton(EditingTool tool) const;
    /// The icon of a tool's button: the selection arrows, the trim's edit point, the blade's scissors.
    static const char* symbol(EditingTool tool);
    QToolButton* snappingButton() const { return snapping_; }
    QToolButton* addTrackButton() const { return addTrack_; }

Q_SIGNALS:
    void toolChosen(OrvantaApp::EditingTool tool);

private:
    void showSnapping();

    OrvantaAPI::OrvantaEngine& engine_;
    std::vector<QToolButton*> tools_;
    QToolButton* snapping_;
    QToolButton* addTrack_;
    Platform::Core::ScopedConnection snapConnection_;
};

}  // namespace OrvantaApp
