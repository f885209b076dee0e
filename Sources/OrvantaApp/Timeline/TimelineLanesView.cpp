/*
 * Paints the lanes and turns pointer, wheel and drag events into edits of the timeline. A press
 * records a gesture in `press_`, moves update its preview there, and the release takes the record,
 * works out the target again and starts the edit as a task; the model's clips stay untouched while
 * a drag lasts. Painting uses a kept image for the costly part, redrawn after
 * `invalidateStaticLayer`, with the overlay and playhead drawn over it at each paint. The wheel
 * changes no zoom or scroll itself: it emits requests, and the setters apply new values. Media
 * dropped here goes to `LaneDrops`.
 */
#include "OrvantaApp/Timeline/TimelineLanesView.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/Facades/SnapAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/Common/EditRefusals.h"
#include "OrvantaApp/Common/UserNotices.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"
#include "OrvantaApp/Preferences.h"
#include "OrvantaApp/ProgramPlayback.h"
#include "OrvantaApp/Timeline/ClipMenus.h"
#include "OrvantaApp/Timeline/EditTargets.h"
#include "OrvantaApp/Timeline/LaneDrops.h"
#include "OrvantaApp/Timeline/ClipMediaCache.h"
#include "OrvantaApp/Timeline/TimelineAccessibility.h"
#include "OrvantaApp/Timeline/TimelinePainter.h"
#include "Platform/Core/Log.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

using namespace TimelineLayout;
namespace TM = TimeMapping;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using CoreMediaPlus::TrimEdge;

constexpr double moveThreshold = 5;  // points before a press on a clip becomes a move
constexpr double trimThreshold = 2;  // points before a press on a trim handle becomes a trim

double distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

// The media cache gets a callback that marks the kept image stale, so the clips are drawn again
// when the cache calls it.
TimelineLanesView::TimelineLanesView(OrvantaAPI::OrvantaEngine& engine, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      painter_(std::make_unique<TimelinePainter>(engine)),
      media_(std::make_unique<ClipMediaCache>(engine, [this] { invalidateStaticLayer(); })) {
    // The painter gets a plain pointer, while this view owns the cache. The cache must therefore
    // stay alive for as long as the painter may draw.
    painter_->setMediaCache(media_.get());
    // Before anything that sends an accessibility event: Qt resolves and caches the widget's interface on the
    // first event (setAccessibleName sends one, even with no assistive tool attached), and a stock one cached
    // before the factory is in place would stay for the widget's life.
    TimelineAccessibility::install();
    setObjectName("timelineLanes");
    setAcceptDrops(true);
    setMouseTracking(true);  // the cursor shows what a press would do
    // Qt no longer clears the background before a paint, so `paintEvent` has to cover every
    // damaged pixel itself. The kept image does so, as it spans the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName("Timeline lanes");
    setAccessibleDescription(
        "Tap or drag the ruler to scrub the playhead; click clips to select them, drag to move them or their "
        "edges to trim; with the blade tool, click a clip to cut it");
    setMinimumHeight(rulerHeight + trackHeight);
    // The thumbnail and waveform preferences change what the clips show.
    connect(&Preferences::shared(), &Preferences::changed, this, [this] { invalidateStaticLayer(); });
}

std::string TimelineLanesView::clipName(const TimelineKit::ClipModel& clip, bool isVideo) const {
    return painter_->displayName(clip, isVideo);
}

// Defined here, where the painter and the cache are complete types, which `std::unique_ptr` needs
// in order to delete them.
TimelineLanesView::~TimelineLanesView() = default;

void TimelineLanesView::setTool(EditingTool tool) {
    if (tool == tool_) return;
    tool_ = tool;
    invalidateStaticLayer();
}

// The zoom has to stay above zero, since hit tests and trims divide by it. An unchanged value
// returns early and saves a redraw of the whole image.
void TimelineLanesView::setZoom(double pixelsPerSecond) {
    if (pixelsPerSecond == zoom_) return;
    zoom_ = pixelsPerSecond;
    invalidateStaticLayer();
}

void TimelineLanesView::setScrollOffset(double x) {
    if (x == scrollX_) return;
    scrollX_ = x;
    invalidateStaticLayer();
}

void TimelineLanesView::setVerticalScrollOffset(double y) {
    if (y == scrollY_) return;
    scrollY_ = y;
    invalidateStaticLayer();
}

// Replacing the rows makes any pointer from `rowAtPoint` stale, so none may be kept across this
// call.
void TimelineLanesView::setRows(std::vector<Row> rows) {
    if (rows == rows_) return;
    rows_ = std::move(rows);
    invalidateStaticLayer();
}

// Only marks the image stale; the drawing waits for the next paint event, so several changes in a
// row cost one redraw. An active assistive tool is also told that the children may have changed,
// which makes it list them again.
void TimelineLanesView::invalidateStaticLayer() {
    staticLayerValid_ = false;
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

// Moves the playhead without redrawing the clips: the strip where it was last painted and the
// strip where it is now are repainted from the kept image. The comparison uses the painted
// position, so a step too small to shift it costs nothing.
void TimelineLanesView::playheadMoved() {
    const double x = painter_->playheadX(paintState());
    if (x == paintedPlayheadX_) return;
    update(TimelinePainter::playheadStrip(paintedPlayheadX_, height()));
    update(TimelinePainter::playheadStrip(x, height()));
}

void TimelineLanesView::resizeEvent(QResizeEvent* event) {
    staticLayerValid_ = false;
    QWidget::resizeEvent(event);
}

// The kept image holds the old colours and text, so a plain repaint after such a change would go
// on showing them.
void TimelineLanesView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        invalidateStaticLayer();
    }
    QWidget::changeEvent(event);
}

void TimelineLanesView::paintEvent(QPaintEvent* event) {
    const TimelinePaintState state = paintState();
    const qreal ratio = devicePixelRatioF();
    // The image is kept in device pixels to stay sharp on scaled screens: a widget of 800 by 200
    // points at a ratio of 1.5 needs 1200 by 300 pixels.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The size and ratio are tested along with the flag, because a move to a screen with another
    // scale can change them without any call to `invalidateStaticLayer`.
    if (!staticLayerValid_ || staticLayer_.size() != pixels || staticLayer_.devicePixelRatio() != ratio) {
        if (staticLayer_.size() != pixels) staticLayer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        staticLayer_.setDevicePixelRatio(ratio);
        QPainter layer(&staticLayer_);
        painter_->paintStatic(layer, state);
        staticLayerValid_ = true;
        // Runs only after the image was drawn, so a moving playhead, which repaints strips of it,
        // does not set off the cache each time.
        media_->schedule();
        ++staticLayerPaints_;
    }
    QPainter painter(this);
    const QRect damaged = event->rect();
    // The target is in widget points, but the source is in image pixels. At a ratio of 2, a
    // damaged area at (10, 20) of 30 by 40 points is read from (20, 40) with 60 by 80 pixels.
    painter.drawImage(damaged, staticLayer_,
                      QRectF(QPointF(damaged.topLeft()) * ratio, QSizeF(damaged.size()) * ratio));
    painter_->paintOverlay(painter, state);
    // Keeps the position really drawn, which tells `playheadMoved` which strip to wipe.
    paintedPlayheadX_ = painter_->paintPlayhead(painter, state);
}

// Gathers what the painter needs for one pass. The rows are passed by pointer into this view, so
// the state must not be kept past a change of rows.
TimelinePaintState TimelineLanesView::paintState() const {
    TimelinePaintState state;
    state.rows = &rows_;
    state.zoom = zoom_;
    state.scrollX = scrollX_;
    state.scrollY = scrollY_;
    state.contentWidth = TM::contentWidth(width(), engine_.timeline().duration(), zoom_);
    state.size = size();
    state.tool = tool_;
    if (press_.gesture == Gesture::move) {
        state.draggedClip = press_.clipID;
        state.dragDx = press_.dx;
    }
    // The preview replaces only the trimmed edge. For a clip from 2 s to 6 s, a leading trim to 3
    // s shows 3 to 6, and a trailing trim to 5 s shows 2 to 5. Without a target there is no
    // preview.
    if (press_.gesture == Gesture::trim && press_.trimTo) {
        if (const auto clip = engine_.timeline().clip(press_.clipID)) {
            const bool leading = press_.edge == TrimEdge::leading;
            state.trimPreview = TrimPreview{press_.clipID, leading ? *press_.trimTo : clip->startTime(),
                                            leading ? clip->endTime() : *press_.trimTo};
        }
    }
    // The handle can be read without a test, because `mousePressEvent` sets it together with this
    // gesture.
    if (press_.gesture == Gesture::transitionHandle && press_.dragged)
        state.transitionDrag = TransitionHandles::Drag{press_.transitionHandle->clipA, press_.dx};
    state.hoveredEditPoint = hoveredEditPoint_;
    state.dropTrack = dropTrack_;
    state.dropX = dropIndicatorX_;
    return state;
}

// Null on the ruler and past the last row. The pointer is into `rows_` and holds until the rows
// are replaced.
const Row* TimelineLanesView::rowAtPoint(const QPointF& point) const {
    const int row = rowAt(point.y(), rows_.size(), scrollY_);
    return row < 0 ? nullptr : &rows_[static_cast<std::size_t>(row)];
}

std::shared_ptr<TimelineKit::ClipModel> TimelineLanesView::clipAt(const QPointF& point) const {
    const Row* row = rowAtPoint(point);
    if (!row || row->type == TrackType::subtitle) return nullptr;
    const double x = contentX(point.x());
    std::shared_ptr<TimelineKit::ClipModel> hit;
    // Only clips reaching the point can be under it: a clip drawn is at least 4 points wide, so one ending up to
    // 4 points before it still counts. Later clips are drawn over earlier ones, so the last one under it wins.
    const double seconds = x / zoom_;
    // The search starts 4 points early because of the least drawn width. At 2 points per second, a
    // clip from 10 s to 11 s is drawn from x 20 to 24; a point at 23 stands for 11.5 s, after the
    // clip's end, yet the search from 9.5 s still finds it.
    for (const auto& clip :
         TimelinePainter::clipsReaching(engine_.timeline(), row->trackID, seconds - 4 / zoom_, seconds)) {
        const double left = TM::xForTime(clip->startTime(), zoom_);
        // Stopping here relies on the clips coming in order of their start: every later one would
        // begin right of the point too.
        if (left > x) break;
        if (x < left + TimelinePainter::clipWidth(*clip, zoom_)) hit = clip;
    }
    return hit;
}

// The blade has no edge zones, so a click near a clip's end cuts there instead of starting a trim.
std::optional<TrimEdge> TimelineLanesView::handleAt(const TimelineKit::ClipModel& clip, const QPointF& point) const {
    if (tool_ == EditingTool::blade) return std::nullopt;
    return EditTargets::edgeAt(TM::xForTime(clip.startTime(), zoom_), TimelinePainter::clipWidth(clip, zoom_),
                               contentX(point.x()));
}

void TimelineLanesView::updateCursor(const QPointF& point) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    const auto handle = point.y() >= rulerHeight ? transitionHandleAt(point) : std::nullopt;
    // The hovered edit point is part of what gets painted, so the image is redrawn only when it
    // changes, not at each pointer move.
    if (const auto hovered = handle ? std::optional(handle->clipA) : std::nullopt; hovered != hoveredEditPoint_) {
        hoveredEditPoint_ = hovered;
        invalidateStaticLayer();
    }
    if (handle) shape = Qt::PointingHandCursor;
    if (point.y() >= rulerHeight && !handle) {
        if (const auto clip = clipAt(point)) {
            if (tool_ == EditingTool::blade) shape = Qt::SplitHCursor;
            else if (handleAt(*clip, point)) shape = Qt::SizeHorCursor;
        }
    }
    if (cursor().shape() != shape) setCursor(shape);
}

// Plays the scrub sound and seeks to the same frame. The seek is a task, so a fast drag along the
// ruler does not wait for one to finish before starting the next.
void TimelineLanesView::scrubTo(double viewportX) {
    const Rational time = EditTargets::frameUnder(engine_, contentX(viewportX), zoom_);
    ProgramPlayback::scrubSound(engine_, time);
    // Engine and time are passed as arguments, not captured. A coroutine keeps its parameters in
    // its own frame, but captures live in the lambda, which is gone after this statement, while
    // the seek may still be running. The shared pointer keeps the engine alive until then.
    tasks_.start([](std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Rational at) -> Platform::Core::Task<> {
        co_await engine->transport().seek(at);
    }(engine_.shared_from_this(), time));
}

// Clears the record before testing the button, so pressing another button during a drag abandons
// the drag and the later release edits nothing. The tests then go from the most specific target to
// the least: ruler, transition handle, clip, lane.
void TimelineLanesView::mousePressEvent(QMouseEvent* event) {
    press_ = {};
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF point = event->position();
    press_.origin = point;
    press_.modifiers = event->modifiers();
    if (point.y() < rulerHeight) {
        press_.gesture = Gesture::scrub;
        scrubTo(point.x());
        return;
    }
    // Tested before clips, because the diamonds lie where clips meet and a clip under the pointer
    // would otherwise take the press.
    if (auto handle = transitionHandleAt(point)) {
        press_.gesture = Gesture::transitionHandle;
        press_.transitionHandle = std::move(handle);
        return;
    }
    if (const auto clip = clipAt(point)) {
        // The blade cuts on the press itself and records no gesture, so the release that follows
        // has nothing left to do.
        if (tool_ == EditingTool::blade) return cutAt(*clip, point);
        press_.gesture = Gesture::clipPress;
        press_.clipID = clip->id();
        // A press on an edge is still a clip press until it passes the threshold, so a click there
        // without dragging selects the clip.
        if (const auto edge = handleAt(*clip, point)) {
            press_.onHandle = true;
            press_.edge = *edge;
        }
        return;
    }
    // A press on an empty place in any row, subtitle rows included, clears the selection on
    // release. One below the last row does nothing.
    if (rowAtPoint(point)) press_.gesture = Gesture::laneClick;
}

void TimelineLanesView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    switch (press_.gesture) {
    case Gesture::none:
        // With a button held but no gesture recorded, the cursor is left alone.
        if (event->buttons() == Qt::NoButton) updateCursor(point);
        break;
    case Gesture::scrub:
        scrubTo(point.x());
        break;
    case Gesture::clipPress:
        // The threshold counts the distance in both directions, but only the sideways part moves
        // anything. From (100, 50) to (103, 54) is 5 points, enough to start a move, which then
        // begins with an offset of 3.
        if (press_.onHandle && distance(point, press_.origin) >= trimThreshold) {
            press_.gesture = Gesture::trim;
            followTrim(point.x() - press_.origin.x());
        } else if (!press_.onHandle && tool_ == EditingTool::selection &&
                   distance(point, press_.origin) >= moveThreshold) {
            press_.gesture = Gesture::move;
            followMove(point.x() - press_.origin.x());
            // The image has to be redrawn once when the move begins, as the paint state names a
            // dragged clip from now on. The steps that follow need only a repaint.
            invalidateStaticLayer();
        }
        break;
    case Gesture::move:
        followMove(point.x() - press_.origin.x());
        update();
        break;
    case Gesture::trim:
        followTrim(point.x() - press_.origin.x());
        break;
    case Gesture::transitionHandle:
        // Once past the threshold the drag stays on, so the pointer can come back close to its
        // start and give a small offset or none.
        if (press_.dragged || distance(point, press_.origin) >= trimThreshold) {
            press_.dragged = true;
            press_.dx = point.x() - press_.origin.x();
            invalidateStaticLayer();
        }
        break;
    default:
        break;
    }
}

void TimelineLanesView::followMove(double dx) {
    const auto clip = engine_.timeline().clip(press_.clipID);
    if (!clip) return;
    // The clip is drawn where it will land: on a frame, snapped.
    press_.moveTo = EditTargets::moveTarget(engine_, *clip, dx, zoom_);
    // Stores the offset to the landing place, not the pointer's own. At 100 points per second, a
    // clip starting at 2 s with a target of 2.5 s is drawn 50 points to the right, wherever within
    // the snapping distance the pointer is.
    press_.dx = TM::xForTime(*press_.moveTo, zoom_) - TM::xForTime(clip->startTime(), zoom_);
}

void TimelineLanesView::followTrim(double dx) {
    const auto clip = engine_.timeline().clip(press_.clipID);
    if (!clip) return;
    // May come back empty, and then `paintState` shows no trim preview.
    press_.trimTo = EditTargets::trimTarget(engine_, *clip, press_.edge, dx, zoom_);
    invalidateStaticLayer();
}

void TimelineLanesView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Takes the record and resets it before any edit starts, so whatever is painted from here on
    // no longer shows the drag.
    const Press ended = std::exchange(press_, {});
    // Measured afresh from the pointer, because `press_.dx` may hold a snapped offset, and
    // snapping that once more could give another target.
    const double dx = event->position().x() - ended.origin.x();
    switch (ended.gesture) {
    case Gesture::clipPress:
        clickClip(ended.clipID, ended.modifiers);
        break;
    case Gesture::laneClick:
        engine_.selection().deselectAll();
        break;
    case Gesture::move:
        finishMove(ended.clipID, dx);
        break;
    case Gesture::trim:
        finishTrim(ended.clipID, ended.edge, dx);
        break;
    case Gesture::transitionHandle:
        // Only an existing transition has a length to drag.
        if (ended.dragged && ended.transitionHandle->transition) {
            // The new length is worked out at once from the zoom and rate at the release; the task
            // gets the transition's id and the finished value.
            const auto& transition = *ended.transitionHandle->transition;
            tasks_.start(TransitionHandles::setDuration(
                engine_.shared_from_this(), transition.id(),
                TransitionHandles::draggedDuration(transition, dx, zoom_, engine_.project().settings.frameRate)));
        }
        break;
    default:
        break;
    }
    // These gestures changed the kept image, so it must be drawn again without their preview. The
    // others need only a repaint.
    if (ended.gesture == Gesture::move || ended.gesture == Gesture::trim || ended.dragged) invalidateStaticLayer();
    update();
    updateCursor(event->position());
}

// Qt sends the second press of a quick pair as a double-click and not as a press. Passing it on
// keeps fast clicking alive, such as two blade cuts in a row.
void TimelineLanesView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // A double-click adds a transition only where there is none.
    if (const auto handle = transitionHandleAt(event->position()); handle && !handle->transition) {
        tasks_.start(TransitionHandles::addCrossDissolve(engine_.shared_from_this(), handle->clipA, handle->clipB));
        return;
    }
    // Anything else reads as a second press.
    mousePressEvent(event);
}

std::optional<TransitionHandles::Handle> TimelineLanesView::transitionHandleAt(const QPointF& point) const {
    const int row = rowAt(point.y(), rows_.size(), scrollY_);
    if (row < 0 || rows_[static_cast<std::size_t>(row)].type == TrackType::subtitle) return std::nullopt;
    // The row's top and the scroll offset both go into `handles`, so the diamonds come back in
    // widget coordinates and are compared with the point as it is, unlike clips, which are tested
    // in content coordinates.
    const double top = TimelinePainter::rowTop(paintState(), static_cast<std::size_t>(row));
    for (auto& handle : TransitionHandles::handles(engine_, rows_[static_cast<std::size_t>(row)].trackID, zoom_,
                                                   scrollX_, width(), top)) {
        if (handle.diamond.contains(point)) return std::move(handle);
    }
    return std::nullopt;
}

// Works on a copy and hands the whole set to the engine. With A and B selected, a plain click on C
// leaves C alone, Shift adds C to both, and Ctrl on B leaves A. With both keys held, Shift
// decides.
void TimelineLanesView::clickClip(const Platform::Core::Uuid& clipID, Qt::KeyboardModifiers modifiers) {
    auto ids = engine_.timeline().selection().selectedClipIDs;
    if (modifiers & Qt::ShiftModifier) {
        ids.insert(clipID);
    } else if (modifiers & Qt::ControlModifier) {
        if (!ids.erase(clipID)) ids.insert(clipID);
    } else {
        ids = {clipID};
    }
    engine_.selection().select(ids);
}

void TimelineLanesView::finishMove(const Platform::Core::Uuid& clipID, double dx) {
    const auto clip = engine_.timeline().clip(clipID);
    // The clip may have been removed while the button was down, by a script or a running task, and
    // then there is nothing to move.
    if (!clip) return;
    const Rational target = EditTargets::moveTarget(engine_, *clip, dx, zoom_);
    // Ending on the old start sends no command, so a drag there and back leaves no step to undo.
    if (target == clip->startTime()) return;
    // A drag never lays a clip over another (a script's move may): refused here, before the command.
    if (const auto overlap = TimelineKit::moveOverlapRefusal(engine_.timeline(), clipID, clip->trackID(), target);
        !overlap)
        return UserNotices::refuse("Move refused: " + overlap.reason());
    // The clip's own track is passed on: a drag changes the time only, and the pointer's vertical
    // movement is ignored.
    tasks_.start(showRefusal(engine_.shared_from_this(), engine_.editing().moveClip(clipID, clip->trackID(), target),
                             "Move refused: "));
}

void TimelineLanesView::finishTrim(const Platform::Core::Uuid& clipID, TrimEdge edge, double dx) {
    auto& timeline = engine_.timeline();
    const auto clip = timeline.clip(clipID);
    if (!clip) return;
    const auto to = EditTargets::trimTarget(engine_, *clip, edge, dx, zoom_);
    const Rational base = edge == TrimEdge::leading ? clip->startTime() : clip->endTime();
    // The notice depends on whether the pointer asked for another frame. With an end at 5 s, 24
    // frames per second and 100 points per second, a drag of 1 point is 5.01 s, still the same
    // frame, and ends silently. One of 50 points asks for 5.5 s, so an edge that did not move gets
    // the notice.
    if (!to || *to == base) {
        // Nowhere to go: the pointer came back, or the clip is held at a limit already.
        if (TM::nearestFrame(base.seconds() + dx / zoom_, EditTargets::projectRate(engine_)) != base)
            UserNotices::refuse("Trim stopped: the clip is at the end of its media or at its neighbour");
        return;
    }
    // The target is held to the clip's limits already (its media, its neighbours, one frame).
    tasks_.start(
        showRefusal(engine_.shared_from_this(), engine_.editing().trimClip(clipID, edge, *to), "Trim refused: "));
}

void TimelineLanesView::cutAt(const TimelineKit::ClipModel& clip, const QPointF& point) {
    // The range is tested on the frame and not on the click, since the frame can fall on the
    // clip's edge although the click was inside it.
    const Rational at = EditTargets::frameUnder(engine_, contentX(point.x()), zoom_);
    // A cut at the clip's own start or end would leave an empty part: nothing to cut there.
    if (at <= clip.startTime() || at >= clip.endTime()) return;
    tasks_.start(showRefusal(engine_.shared_from_this(), engine_.editing().splitClip(clip.id(), at), "Clip not cut: "));
}

std::unique_ptr<QMenu> TimelineLanesView::clipMenu(const Platform::Core::Uuid& clipID) {
    return ClipMenus::clipMenu(engine_, clipID, tasks_, this);
}

std::unique_ptr<QMenu> TimelineLanesView::laneMenu(const Platform::Core::Uuid& trackID) {
    return ClipMenus::laneMenu(engine_, trackID, this);
}

void TimelineLanesView::contextMenuEvent(QContextMenuEvent* event) {
    const QPointF point = event->pos();
    std::unique_ptr<QMenu> menu;
    // The clip is looked for first, as it lies on a lane that has a menu of its own. The ruler and
    // subtitle rows open none.
    if (const auto clip = clipAt(point)) {
        menu = clipMenu(clip->id());
    } else if (const Row* row = rowAtPoint(point); row && row->type != TrackType::subtitle) {
        menu = laneMenu(row->trackID);
    }
    // `exec` returns once the menu has closed, so the menu lives exactly as long as it is needed
    // and is deleted on leaving.
    if (menu) menu->exec(event->globalPos());
}

void TimelineLanesView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // The factor is a power of the wheel's travel, so equal turns up and down cancel out. One
        // usual notch of 120 gives about 1.2, and one of -120 about 0.84.
        if (delta.y() != 0) Q_EMIT zoomRequested(std::pow(1.0015, delta.y()));
    } else if (event->modifiers() & Qt::ShiftModifier) {
        // Some platforms turn a Shift+wheel into a sideways wheel already.
        const int steps = delta.x() != 0 ? delta.x() : delta.y();
        // Half a point per wheel unit: a notch of 120 asks for a scroll of -60, back towards the
        // start.
        Q_EMIT scrollRequested(-steps / 2.0);
    } else {
        if (delta.x() != 0) Q_EMIT scrollRequested(-delta.x() / 2.0);
        if (delta.y() != 0) Q_EMIT verticalScrollRequested(-delta.y() / 2.0);
    }
    // Accepted in every case, so a parent that scrolls does not act on the same turn of the wheel.
    event->accept();
}

bool TimelineLanesView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Handles come before markers: where both are under the pointer, the handle's help is
        // shown.
        if (const auto handle = transitionHandleAt(help->pos())) {
            QToolTip::showText(help->globalPos(), TransitionHandles::helpText(handle->transition), this);
            return true;
        }
        const double x = contentX(help->pos().x());
        for (const auto& marker : engine_.timeline().markerManager().sortedMarkers()) {
            // Only the sideways distance counts, so a marker's tip appears at any height of its
            // line. Of two markers this close, the first in time order is shown.
            if (std::abs(TM::xForTime(marker.time, zoom_) - x) <= 4) {
                QToolTip::showText(help->globalPos(),
                                   marker.name.empty() ? QStringLiteral("Marker") : QString::fromStdString(marker.name),
                                   this);
                return true;
            }
        }
        // Takes away a tip left from the place the pointer was at before.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// Two kinds of empty result have to be kept apart: no place at all refuses the drop, while a place
// without a track accepts it and leaves the choice of track to `LaneDrops`.
std::optional<TimelineLanesView::DropPlace> TimelineLanesView::dropPlace(const QPointF& point) const {
    const bool hasMediaTracks =
        std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.type != TrackType::subtitle; });
    // Without video and audio tracks the whole area below the ruler takes the drop: it makes them.
    if (!hasMediaTracks) return point.y() >= rulerHeight ? std::optional(DropPlace{}) : std::nullopt;
    const Row* row = rowAtPoint(point);
    if (!row || row->type == TrackType::subtitle) return std::nullopt;
    return DropPlace{row->trackID};
}

void TimelineLanesView::leaveEvent(QEvent* event) {
    // No more moves arrive once the pointer is outside, so the hovered edit point would otherwise
    // stay highlighted.
    if (hoveredEditPoint_) {
        hoveredEditPoint_.reset();
        invalidateStaticLayer();
    }
    QWidget::leaveEvent(event);
}

// Media is accepted for the whole drag wherever it enters (over the ruler on its way to a lane, over a
// subtitle lane): Qt sends no move or drop to a widget that ignored the enter. Each move decides whether a
// drop there lands.
void TimelineLanesView::dragEnterEvent(QDragEnterEvent* event) {
    const auto* mime = event->mimeData();
    if (!mime->hasFormat(mediaAssetTransferMimeType) && !carriesFileURLs(*mime)) return event->ignore();
    followDrag(event->position());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Refusing a move affects this position only; the next one over a lane is accepted again.
void TimelineLanesView::dragMoveEvent(QDragMoveEvent* event) {
    if (followDrag(event->position())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Sets the indicator and the target track together, so a refused place never shows a line from an
// earlier one. The result tells the caller whether a drop would land.
bool TimelineLanesView::followDrag(const QPointF& point) {
    const auto place = dropPlace(point);
    if (!place) {
        dropIndicatorX_.reset();
        dropTrack_.reset();
    } else {
        // The indicator stands where the drop lands: on a frame, snapped.
        dropIndicatorX_ = TM::xForTime(EditTargets::dropTarget(engine_, contentX(point.x()), zoom_), zoom_);
        dropTrack_ = place->track;
    }
    update();
    return place.has_value();
}

void TimelineLanesView::dragLeaveEvent(QDragLeaveEvent*) {
    dropIndicatorX_.reset();
    dropTrack_.reset();
    update();
}

void TimelineLanesView::dropEvent(QDropEvent* event) {
    dropIndicatorX_.reset();
    dropTrack_.reset();
    update();
    const auto place = dropPlace(event->position());
    if (!place) return event->ignore();
    // The same calculation as the indicator's, made for the drop's own position, so the media
    // lands where the line stood.
    const Rational at = EditTargets::dropTarget(engine_, contentX(event->position().x()), zoom_);
    const auto* mime = event->mimeData();
    // The drop tasks take this as a weak reference, so waiting for a long import does not keep a
    // closed project alive.
    auto engine = engine_.shared_from_this();
    if (mime->hasFormat(mediaAssetTransferMimeType)) {
        // Only the first in-application item counts; files in the same drag are ignored.
        if (const auto payload = MediaAssetTransfer::readFrom(*mime))
            tasks_.start(LaneDrops::insertAsset(engine, *payload, place->track, at));
    } else if (carriesFileURLs(*mime)) {
        tasks_.start(LaneDrops::importAndInsert(engine, extractFileURLs(*mime), place->track, at));
    } else {
        return event->ignore();
    }
    // Reports a copy to the drag's source. With a move, a file manager might remove the originals
    // that the project now refers to.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace OrvantaApp
