#pragma once
// ABComparisonView: the program picture under "Before" and "After" corner labels and a vertical divider:
// a fixed line in the middle for the split comparison, or a line with a round handle that the user drags
// for the wipe. The divider's place is the viewer area's wipe position (a fraction of the width, 0 to 1);
// moving it moves only the line and handle — both sides show the same program picture.
//
// A wipe drag starts on the line or the handle and moves nothing until the pointer is 10 points from
// where it was pressed. GUI thread only.
#include <QWidget>

#include <memory>
#include <optional>

#include "OrvantaApp/Viewer/ViewerModes.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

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

Q_SIGNALS:
    /// A drag moved the wipe divider.
    void wipePositionChanged(double position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Decoration;

    ComparisonMode mode_;
    double wipePosition_;
    ProgramSurfaceView* surface_ = nullptr;
    QWidget* decoration_ = nullptr;
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
};

}  // namespace OrvantaApp
