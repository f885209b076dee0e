#pragma once
// TimelinePainter: draws the timeline's scrolling content — ruler, lanes, clips, markers, playhead and
// drop indicator — into a painter in viewport coordinates, for the visible time range only. It reads the
// live models when it paints and keeps only a cache of laid-out clip labels, keyed by name and width.
//
// The content comes in layers, so a view can keep the first in a picture: the static layer (everything
// that changes only with the models, the scroll position, the zoom, the size or the tool), the overlay
// (the clip being dragged, the drop indicator) and the playhead, a narrow strip of its own.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "Platform/Core/ScopedConnection.h"
#include "OrvantaApp/Timeline/TimelineRows.h"
#include "OrvantaApp/Timeline/TransitionHandles.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/Marker.h"

class QPainter;

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace TimelineKit {
class ClipModel;
struct SubtitleCue;
}  // namespace TimelineKit

namespace OrvantaApp {

/// A clip being trimmed, drawn with the edges the trim would give it.
struct TrimPreview {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::Rational start;
    CoreMediaPlus::Rational end;
};

struct TimelinePaintState {
    const std::vector<TimelineLayout::Row>* rows = nullptr;
    double zoom = 40;
    double scrollX = 0;
    /// How far the rows are scrolled up under the ruler, in points.
    double scrollY = 0;
    double contentWidth = 0;
    QSize size;
    EditingTool tool = EditingTool::selection;
    /// The clip being moved and how far, drawn shifted and translucent above the others.
    std::optional<Platform::Core::Uuid> draggedClip;
    double dragDx = 0;
    /// The clip being trimmed, drawn over the others with its new edges and length.
    std::optional<TrimPreview> trimPreview;
    /// The edit point whose diamond is under the pointer (the clip before it).
    std::optional<Platform::Core::Uuid> hoveredEditPoint;
    /// A transition handle being dragged.
    std::optional<TransitionHandles::Drag> transitionDrag;
    /// Where a drag would drop: on this track, or (none, with `dropX` set) on the tracks the drop makes.
    std::optional<Platform::Core::Uuid> dropTrack;
    std::optional<double> dropX;
};

class ClipMediaCache;

class TimelinePainter {
public:
    explicit TimelinePainter(OrvantaAPI::OrvantaEngine& engine);
    /// Where clips take their frames and sound overviews from; without one they show only their colour.
    void setMediaCache(ClipMediaCache* cache) { media_ = cache; }

    /// All layers at once.
    void paint(QPainter& painter, const TimelinePaintState& state);
    /// Background, lanes and their clips (without the dragged clip), ruler and markers.
    void paintStatic(QPainter& painter, const TimelinePaintState& state);
    /// The dragged clip at its offset, the trimmed clip with its new edges, and the drop indicator.
    void paintOverlay(QPainter& painter, const TimelinePaintState& state);
    /// The playhead at the transport's current time; returns its viewport x.
    double paintPlayhead(QPainter& painter, const TimelinePaintState& state);
    /// The viewport y of a row's top, and where the last row ends (both after vertical scrolling).
    static double rowTop(const TimelinePaintState& state, std::size_t row);
    static double rowsBottom(const TimelinePaintState& state);
    /// The viewport x of the playhead at the transport's current time.
    double playheadX(const TimelinePaintState& state) const;
    /// The part of a view of `height` the playhead at viewport `x` covers.
    static QRect playheadStrip(double x, int height);

    /// The clip's label: its asset's name, or "V 12s–17s" (kind, whole start, whole end) without one.
    std::string displayName(const TimelineKit::ClipModel& clip, bool isVideo) const;
    /// Clip width in points at a zoom: duration × zoom, at least 4.
    static double clipWidth(const TimelineKit::ClipModel& clip, double zoom);
    /// The clips of the track that reach into the seconds [left, right], in order, with any clip lying between
    /// two of them (TimelineModel::clipsOverlapping): what a paint of that stretch looks at, found without
    /// copying the whole track.
    static std::vector<std::shared_ptr<TimelineKit::ClipModel>> clipsReaching(
        const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID, double left, double right);
    /// Subtitle cue width in points at a zoom: (end − start) × zoom, at least 8.
    static double cueWidth(const TimelineKit::SubtitleCue& cue, double zoom);
    static QColor markerColor(ProjectModel::Marker::MarkerColor color);
    static QColor tint(bool isVideo);
    /// The colour of the timeline's in and out marks on the ruler.
    static QColor inOutColor();
    /// The opacity of the black backing under a clip's name.
    static constexpr double labelBacking = 0.6;

private:
    void paintRuler(QPainter& painter, const TimelinePaintState& state);
    /// The timeline's in and out marks (I and O): brackets on the ruler and the range between them.
    void paintInOut(QPainter& painter, const TimelinePaintState& state);
    void paintLanes(QPainter& painter, const TimelinePaintState& state);
    void paintLane(QPainter& painter, const TimelinePaintState& state, std::size_t row);
    /// A subtitle lane's cues: a yellow box each, with its text when there is room.
    void paintCues(QPainter& painter, const TimelinePaintState& state, const TimelineLayout::Row& row, double top);
    void paintClip(QPainter& painter, const TimelinePaintState& state, const TimelineKit::ClipModel& clip, bool isVideo,
                   bool isSelected, double top);
    void paintMarkers(QPainter& painter, const TimelinePaintState& state);
    /// The clip being moved or trimmed, above the others.
    void paintGestureClip(QPainter& painter, const TimelinePaintState& state, const Platform::Core::Uuid& clipID);
    /// The trimmed clip's new length, over it.
    void paintTrimLength(QPainter& painter, const TimelinePaintState& state, double top);
    /// A clip's rounded body in one colour.
    void paintBody(QPainter& painter, const QRectF& body, const QColor& fill);
    /// The clip's label elided to `width` and laid out once, drawn afterwards without measuring again.
    const QStaticText& label(const std::string& name, int width, const QFont& font);
    void prepareFonts();

    OrvantaAPI::OrvantaEngine& engine_;
    ClipMediaCache* media_ = nullptr;
    std::unordered_map<std::string, QStaticText> labels_;
    // The two rounded ends of clip bodies, by colour and height.
    std::unordered_map<std::uint64_t, QImage> bodyEnds_;
    QFont labelFont_;
    double labelAscent_ = 0;
    double labelDescent_ = 0;
    // Asset names by asset id, dropped whenever the imported assets change (an import, a removal, a relink).
    mutable std::unordered_map<Platform::Core::Uuid, std::string> assetNames_;
    Platform::Core::ScopedConnection assetsWatch_;
};

}  // namespace OrvantaApp
