#include "OrvantaApp/Timeline/EditTargets.h"

#include <algorithm>
#include <array>

#include "OrvantaAPI/Facades/SnapAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/ClipModel.h"

namespace OrvantaApp::EditTargets {

namespace {

namespace TM = TimeMapping;
using CoreMediaPlus::TrimEdge;

// The snap distance as a time at this zoom.
Rational snapWithin(double zoom) { return Rational::fromSeconds(snapDistance / zoom, 60000); }

// Where the pointer stands, as a time fine enough to measure snap distances with.
Rational exactly(double seconds) { return Rational::fromSeconds(std::max(0.0, seconds), 60000); }

// The snap point an edge at `time` goes to, when it is a frame (a point between frames is left alone, so a
// snap never takes an edit off the frame grid).
std::optional<Rational> snapped(OrvantaAPI::OrvantaEngine& engine, const Rational& time, double zoom,
                                std::span<const Rational> ignoring) {
    const auto target = engine.snap().snapTarget(time, snapWithin(zoom), ignoring);
    if (!target || !TM::isOnFrame(*target, projectRate(engine))) return std::nullopt;
    return target;
}

}  // namespace

Rational projectRate(const OrvantaAPI::OrvantaEngine& engine) {
    return TM::usableFrameRate(engine.project().settings.frameRate);
}

double edgeZone(double clipWidth) { return std::min(edgeGrip, clipWidth / 3); }

std::optional<TrimEdge> edgeAt(double left, double width, double x) {
    const double zone = edgeZone(width);
    if (x < left || x >= left + width) return std::nullopt;
    if (x < left + zone) return TrimEdge::leading;
    if (x >= left + width - zone) return TrimEdge::trailing;
    return std::nullopt;
}

Rational moveTarget(OrvantaAPI::OrvantaEngine& engine, const TimelineKit::ClipModel& clip, double dx, double zoom) {
    const Rational start = clip.startTime();
    const Rational length = clip.duration();
    // Snapping looks at where the pointer put the clip; without a snap the start goes to the nearest frame.
    const double pointer = start.seconds() + dx / zoom;
    Rational target = TM::nearestFrame(pointer, projectRate(engine));
    if (engine.snap().isEnabled()) {
        const std::array own{start, clip.endTime()};
        const Rational rawStart = exactly(pointer);
        const Rational rawEnd = rawStart + length;
        const auto byStart = snapped(engine, rawStart, zoom, own);
        auto byEnd = snapped(engine, rawEnd, zoom, own);
        // The end may snap only where it leaves the start on a frame.
        if (byEnd && !TM::isOnFrame(*byEnd - length, projectRate(engine))) byEnd.reset();
        if (byStart && (!byEnd || (*byStart - rawStart).abs() <= (*byEnd - rawEnd).abs())) target = *byStart;
        else if (byEnd) target = *byEnd - length;
    }
    return std::max(target, Rational::zero());
}

TimelineKit::TrimLimits trimLimits(const OrvantaAPI::OrvantaEngine& engine, const TimelineKit::ClipModel& clip) {
    TimelineKit::TrimLimits limits{TM::frameDuration(projectRate(engine)), std::nullopt};
    // A still shows for as long as its clip lasts: its placing length is no end of its media.
    if (const auto asset = engine.importedAsset(clip.sourceAssetID());
        asset && !asset->isStillImage && asset->duration.isValid() && asset->duration > Rational::zero()) {
        limits.sourceLength = asset->duration;
    }
    return limits;
}

std::optional<Rational> trimTarget(OrvantaAPI::OrvantaEngine& engine, const TimelineKit::ClipModel& clip, TrimEdge edge,
                                   double dx, double zoom) {
    const Rational base = edge == TrimEdge::leading ? clip.startTime() : clip.endTime();
    const double pointer = base.seconds() + dx / zoom;
    Rational target = TM::nearestFrame(pointer, projectRate(engine));
    if (engine.snap().isEnabled()) {
        const std::array own{clip.startTime(), clip.endTime()};
        if (const auto to = snapped(engine, exactly(pointer), zoom, own)) target = *to;
    }
    return TimelineKit::clampedTrimTarget(engine.timeline(), clip.id(), edge, target, trimLimits(engine, clip));
}

Rational dropTarget(OrvantaAPI::OrvantaEngine& engine, double x, double zoom) {
    const Rational at = frameUnder(engine, x, zoom);
    if (!engine.snap().isEnabled()) return at;
    return snapped(engine, exactly(std::max(0.0, x / zoom)), zoom, {}).value_or(at);
}

Rational frameUnder(const OrvantaAPI::OrvantaEngine& engine, double x, double zoom) {
    return TM::frameAtX(x, zoom, projectRate(engine));
}

}  // namespace OrvantaApp::EditTargets
