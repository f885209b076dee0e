#pragma once
// ABComparisonView: the program picture under "Before" and "After" corner labels and a vertical divider:
// a fixed line in the middle for the split comparison, or a line with a round handle that the user drags
// for the wipe. The divider's place is the viewer area's wipe position (a fraction of the width, 0 to 1).
//
// Right of the divider ("After") is the program picture; left of it ("Before") the same picture without
// the selected clip's own effects and colour grade, made by the engine after each new program picture and
// each change of the selection (one at a time: requests meanwhile make one more when it is done). With no
// clip selected, or before the first such picture, both sides show the program picture.
//
// A wipe drag starts on the line or the handle and moves nothing until the pointer is 10 points from
// where it was pressed. GUI thread only.
#include <QWidget>

#include <memory>
#include <cstdint>
#include <optional>

#include "Platform/Media/VideoFrame.h"

#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Viewer/ViewerModes.h"
#include "Platform/Core/ScopedConnection.h"

namespace OrvantaAPI {
class BeforePicture;
class OrvantaEngine;
}  // namespace OrvantaAPI

namespace OrvantaApp {

class FrameSurface;
class ProgramSurfaceView;

/// The wipe position of a drag at `x` over a width of `width`: x ÷ width, at most 1, and 0 when below 0.
double wipePositionForDrag(double x, double width);

class ABComparisonView final : public QWidget {
    Q_OBJECT
public:
    /// `mode` is `splitScreen` or `wipe`.
    ABComparisonView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, ComparisonMode mode, double wipePosition,
                     QWidget* parent = nullptr);

    ComparisonMode mode() const { return mode_; }
    double wipePosition() const { return wipePosition_; }
    /// The x of the divider in this view's coordinates.
    double dividerX() const;
    ProgramSurfaceView* surface() const { return surface_; }
    /// The "Before" picture, shown left of the divider while a clip is selected.
    FrameSurface* beforeSurface() const { return beforeSurface_; }
    /// Counts the "Before" pictures drawn so far.
    std::uint64_t beforePictureCount() const { return beforePictures_; }

Q_SIGNALS:
    /// A drag moved the wipe divider.
    void wipePositionChanged(double position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Decoration;
    void requestBefore();
    void showBefore(std::optional<Platform::Media::VideoFrame> picture);
    void clipBefore();

    ComparisonMode mode_;
    double wipePosition_;
    ProgramSurfaceView* surface_ = nullptr;
    QWidget* decoration_ = nullptr;
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    std::shared_ptr<OrvantaAPI::BeforePicture> before_;
    FrameSurface* beforeSurface_ = nullptr;
    bool requesting_ = false;
    bool requestAgain_ = false;
    std::uint64_t beforePictures_ = 0;
    Platform::Core::ScopedConnection selectionConnection_;
    GuiTaskScope tasks_;
};

}  // namespace OrvantaApp
