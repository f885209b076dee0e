#pragma once
// TimelineLanesView: the scrolling part of the timeline panel — the ruler along the top, one lane per
// track with its clips, the marker indicators and the playhead — drawn for the visible range only, in
// viewport coordinates: the content may be millions of points wide, so the view keeps its own
// horizontal offset (the panel's scroll bar sets it) and no widget is as wide as the timeline.
//
// Gestures, all ending in one step of the engine's one undo history or in a transport seek:
// - a press or drag on the ruler seeks to the time under the pointer (scrubbing);
// - a click on a clip selects it (Shift adds, Ctrl toggles, otherwise only it); a click on an empty
//   part of a lane empties the selection;
// - with the selection tool a clip dragged at least 5 points moves along its track, drawn where it will
//   land (refused onto another clip); an edge of any clip (EditTargets::edgeZone, where the cursor turns
//   into a resize cursor) dragged at least 2 points with the selection or trim tool trims the clip, drawn
//   trimmed while the drag lasts; moves and trims land on frames and snap as EditTargets says;
// - with the blade tool a press on a clip cuts it at the frame under the pointer;
// - a secondary click opens the clip's menu or the lane's menu;
// - media dropped on a video or audio lane is inserted there at the drop time, on a frame and snapped
//   (LaneDrops); on a timeline without video and audio tracks the drop makes V1 and A1.
// Painting: the static layer (lanes, clips, ruler, markers) is kept in a picture until the models, the
// scroll position, the zoom, the size, the tool or the palette change; a paint copies the damaged part of it
// and draws the overlay and the playhead above. A playhead move repaints only its old and new strips.
// Main executor only.
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Timeline/TimelineRows.h"
#include "OrvantaApp/Timeline/TransitionHandles.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "Platform/Core/Uuid.h"

class QMenu;

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace TimelineKit {
class ClipModel;
}

namespace OrvantaApp {

class ClipMediaCache;
class TimelinePainter;
struct TimelinePaintState;

class TimelineLanesView final : public QWidget {
    Q_OBJECT
public:
    TimelineLanesView(OrvantaAPI::OrvantaEngine& engine, QWidget* parent = nullptr);
    ~TimelineLanesView() override;

    void setTool(EditingTool tool);
    EditingTool tool() const { return tool_; }
    void setZoom(double pixelsPerSecond);
    double zoom() const { return zoom_; }
    /// Left edge of the viewport in content points.
    void setScrollOffset(double x);
    double scrollOffset() const { return scrollX_; }
    /// How far the rows are scrolled up under the ruler, in points (the panel's vertical scroll bar sets it).
    void setVerticalScrollOffset(double y);
    double verticalScrollOffset() const { return scrollY_; }
    /// Re-reads the rows from the timeline (after the track lists changed).
    void setRows(std::vector<TimelineLayout::Row> rows);
    const std::vector<TimelineLayout::Row>& rows() const { return rows_; }
    /// Drops the picture of the static layer (after the models changed); the next paint draws it again.
    void invalidateStaticLayer();
    /// Repaints the playhead's old and new strips after the transport's time changed.
    void playheadMoved();
    /// How many times the static layer has been drawn (tests).
    int staticLayerPaints() const { return staticLayerPaints_; }

    /// The menu a secondary click on the clip opens ("Cut", "Copy", "Delete", …); the caller owns it.
    std::unique_ptr<QMenu> clipMenu(const Platform::Core::Uuid& clipID);
    /// The menu a secondary click on an empty part of the lane opens ("Paste", "Add Marker at Playhead",
    /// "Select All on Track").
    std::unique_ptr<QMenu> laneMenu(const Platform::Core::Uuid& trackID);

    /// The clip drawn under a viewport point, if any.
    std::shared_ptr<TimelineKit::ClipModel> clipAt(const QPointF& point) const;
    /// The edit point drawn in its hover state (the clip before it), if any.
    const std::optional<Platform::Core::Uuid>& hoveredEditPoint() const { return hoveredEditPoint_; }
    /// Where the drop indicator stands (content x), while a drag hovers over a lane.
    std::optional<double> dropIndicator() const { return dropIndicatorX_; }
    /// The label a clip shows (its asset's name, or kind and whole times).
    std::string clipName(const TimelineKit::ClipModel& clip, bool isVideo) const;
    OrvantaAPI::OrvantaEngine& engine() const { return engine_; }
    /// The GUI tasks of this view (drops, speed changes); tests wait for them.
    const GuiTaskScope& tasks() const { return tasks_; }
    /// The clips' frames and sound overviews, loaded for what was last painted (tests wait on it).
    ClipMediaCache& mediaCache() const { return *media_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

Q_SIGNALS:
    /// Asks the panel to scroll by `dx` points (Shift+wheel, sideways wheel), by `dy` points vertically
    /// (wheel) or to zoom by `factor` (Ctrl+wheel).
    void scrollRequested(double dx);
    void verticalScrollRequested(double dy);
    void zoomRequested(double factor);

private:
    enum class Gesture { none, scrub, clipPress, laneClick, move, trim, transitionHandle };
    struct Press {
        Gesture gesture = Gesture::none;
        QPointF origin;
        Platform::Core::Uuid clipID;
        CoreMediaPlus::TrimEdge edge = CoreMediaPlus::TrimEdge::leading;
        bool onHandle = false;
        Qt::KeyboardModifiers modifiers;
        double dx = 0;
        std::optional<TransitionHandles::Handle> transitionHandle;
        bool dragged = false;
        /// Where the move or the trim in progress lands.
        std::optional<CoreMediaPlus::Rational> moveTo;
        std::optional<CoreMediaPlus::Rational> trimTo;
    };
    /// Where a drop goes: onto a track, or (none) onto the tracks it makes.
    struct DropPlace {
        std::optional<Platform::Core::Uuid> track;
    };

    double contentX(double viewportX) const { return viewportX + scrollX_; }
    const TimelineLayout::Row* rowAtPoint(const QPointF& point) const;
    /// Whether the point lies in one of the clip's edge zones, and which.
    std::optional<CoreMediaPlus::TrimEdge> handleAt(const TimelineKit::ClipModel& clip, const QPointF& point) const;
    /// The cursor for what a press at the point would do.
    void updateCursor(const QPointF& point);
    /// The edit point whose diamond lies under the point, if any.
    std::optional<TransitionHandles::Handle> transitionHandleAt(const QPointF& point) const;
    void scrubTo(double viewportX);
    void clickClip(const Platform::Core::Uuid& clipID, Qt::KeyboardModifiers modifiers);
    void finishMove(const Platform::Core::Uuid& clipID, double dx);
    void finishTrim(const Platform::Core::Uuid& clipID, CoreMediaPlus::TrimEdge edge, double dx);
    void followMove(double dx);
    void followTrim(double dx);
    /// The blade: splits the clip at the frame under the point.
    void cutAt(const TimelineKit::ClipModel& clip, const QPointF& point);
    /// Where a drag over the point would drop, if it may.
    std::optional<DropPlace> dropPlace(const QPointF& point) const;
    /// Puts the drop indicator where a drop at the point would land (none where it would not); whether it would.
    bool followDrag(const QPointF& point);
    TimelinePaintState paintState() const;

    OrvantaAPI::OrvantaEngine& engine_;
    EditingTool tool_ = EditingTool::selection;
    double zoom_ = 40;
    double scrollX_ = 0;
    double scrollY_ = 0;
    std::vector<TimelineLayout::Row> rows_;
    Press press_;
    std::optional<double> dropIndicatorX_;
    std::optional<Platform::Core::Uuid> dropTrack_;
    /// The edit point under the pointer (the clip before it): drawn in its hover state.
    std::optional<Platform::Core::Uuid> hoveredEditPoint_;
    std::unique_ptr<TimelinePainter> painter_;
    std::unique_ptr<ClipMediaCache> media_;
    QImage staticLayer_;
    bool staticLayerValid_ = false;
    int staticLayerPaints_ = 0;
    /// Where the playhead was last painted (viewport x).
    double paintedPlayheadX_ = -1.0e9;
    GuiTaskScope tasks_;
};

}  // namespace OrvantaApp
