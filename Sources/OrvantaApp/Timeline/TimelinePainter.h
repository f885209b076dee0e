#pragma once
// TimelinePainter: draws the timeline's scrolling content — ruler, lanes, clips, markers, playhead and
// drop indicator — into a painter in viewport coordinates, for the visible time range only. It reads the
// live models when it paints and keeps only a cache of clip labels, keyed by name and width.
#include <QColor>
#include <QHash>
#include <QSize>
#include <QString>

#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "OrvantaApp/Timeline/TimelineRows.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/Marker.h"

class QFont;
class QPainter;

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace TimelineKit {
class ClipModel;
}

namespace OrvantaApp {

struct TimelinePaintState {
    const std::vector<TimelineLayout::Row>* rows = nullptr;
    double zoom = 40;
    double scrollX = 0;
    double contentWidth = 0;
    QSize size;
    EditingTool tool = EditingTool::selection;
    /// The clip being moved and how far, drawn shifted and translucent above the others.
    std::optional<Platform::Core::Uuid> draggedClip;
    double dragDx = 0;
    std::optional<Platform::Core::Uuid> dropTrack;
    std::optional<double> dropX;
};

class TimelinePainter {
public:
    explicit TimelinePainter(OrvantaAPI::OrvantaEngine& engine) : engine_(engine) {}

    void paint(QPainter& painter, const TimelinePaintState& state);

    /// The clip's label: its asset's name, or "V 12s–17s" (kind, whole start, whole end) without one.
    std::string displayName(const TimelineKit::ClipModel& clip, bool isVideo) const;
    /// Clip width in points at a zoom: duration × zoom, at least 4.
    static double clipWidth(const TimelineKit::ClipModel& clip, double zoom);
    static QColor markerColor(ProjectModel::Marker::MarkerColor color);
    static QColor tint(bool isVideo);

private:
    void paintRuler(QPainter& painter, const TimelinePaintState& state);
    void paintLane(QPainter& painter, const TimelinePaintState& state, std::size_t row);
    void paintClip(QPainter& painter, const TimelinePaintState& state, const TimelineKit::ClipModel& clip, bool isVideo,
                   bool isSelected, double top);
    void paintMarkers(QPainter& painter, const TimelinePaintState& state, double height);
    void paintPlayhead(QPainter& painter, const TimelinePaintState& state, double height);
    const QString& elided(const std::string& name, int width, const QFont& font);

    OrvantaAPI::OrvantaEngine& engine_;
    QHash<QString, QString> labels_;
    // Asset names by asset id, dropped whenever the number of imported assets changes.
    mutable std::unordered_map<Platform::Core::Uuid, std::string> assetNames_;
    mutable std::size_t assetCount_ = 0;
};

}  // namespace OrvantaApp
