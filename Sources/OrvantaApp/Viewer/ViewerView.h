#pragma once
// ViewerView: the picture part of every workspace — a thin toolbar with the layout picker ("Program",
// "Source/Program") and the comparison picker ("Off", "Split", "Wipe"; shown in the program layout), and
// under it the program panel alone or the source and program panels side by side.
//
// The program panel shows the sequence at the playhead (the program surface, or the comparison overlay
// over it), "No Media" while the timeline is empty, and the playhead's timecode; media files dropped on
// it are imported and inserted at the playhead on the first video track. The source panel shows the
// source the viewer facade has loaded (a file dropped on it is imported and loaded there), with the
// in/out bar that marks the source's in and out points at the playhead.
//
// View state (layout, comparison, wipe position) starts at program, off and 0.5 and is never saved.
// Main executor only.
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Viewer/ViewerModes.h"
#include "Platform/Core/ScopedConnection.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QSplitter;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class ABComparisonView;
class AspectPanel;
class ProgramSurfaceView;
class RepaintBridge;
class SourceTransportBar;
class SourceSurfaceView;
class TimecodeDisplay;

class ViewerView final : public QWidget {
    Q_OBJECT
public:
    explicit ViewerView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~ViewerView() override;

    ViewerMode viewerMode() const { return viewerMode_; }
    ComparisonMode comparisonMode() const { return comparisonMode_; }
    double wipePosition() const { return wipePosition_; }
    void setViewerMode(ViewerMode mode);
    void setComparisonMode(ComparisonMode mode);

    QAbstractButton* viewerModeButton(ViewerMode mode) const;
    QAbstractButton* comparisonModeButton(ComparisonMode mode) const;
    /// The program surface shown now (also inside a comparison overlay), or null.
    ProgramSurfaceView* programSurface() const;
    ABComparisonView* comparisonView() const;
    SourceSurfaceView* sourceSurface() const { return sourceSurface_; }
    QWidget* programPanel() const;
    QWidget* sourcePanel() const;
    TimecodeDisplay* programTimecode() const { return timecode_; }
    QPushButton* inButton() const { return inButton_; }
    QPushButton* outButton() const { return outButton_; }
    SourceTransportBar* sourceTransport() const { return sourceTransport_; }

    /// What a drop of these files onto a panel does (the drop handlers call these).
    void dropOnProgram(std::vector<std::filesystem::path> files);
    void dropOnSource(std::vector<std::filesystem::path> files);

private:
    void refresh();
    void rebuildProgramPicture();
    void rebuildSourcePicture();

    /// The engine while it lives (a view waiting for deferred deletion must not keep it alive).
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine() const { return engine_.lock(); }
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    ViewerMode viewerMode_ = ViewerMode::program;
    ComparisonMode comparisonMode_ = ComparisonMode::off;
    double wipePosition_ = 0.5;

    QWidget* comparisonPicker_ = nullptr;
    std::vector<QAbstractButton*> modeButtons_;
    std::vector<QAbstractButton*> comparisonButtons_;
    QSplitter* splitter_ = nullptr;
    AspectPanel* programPanel_ = nullptr;
    AspectPanel* sourcePanel_ = nullptr;
    QWidget* programPicture_ = nullptr;
    QWidget* sourcePicture_ = nullptr;
    SourceSurfaceView* sourceSurface_ = nullptr;
    QLabel* programBadge_ = nullptr;
    TimecodeDisplay* timecode_ = nullptr;
    QPushButton* inButton_ = nullptr;
    QPushButton* outButton_ = nullptr;
    SourceTransportBar* sourceTransport_ = nullptr;
    bool programShowsPicture_ = false;
    ComparisonMode pictureMode_ = ComparisonMode::off;
    RepaintBridge* bridge_ = nullptr;
    GuiTaskScope tasks_;
};

}  // namespace OrvantaApp
