#pragma once
// Where the timeline window's pointer edits land. Every time a gesture sets lies on a whole frame of the
// project rate; moves, trims and drops then snap to another edge (a clip's start or end, a marker, the
// playhead) when one lies within a fixed number of screen points, never to the dragged clip's own edges.
// Trims stay within the model's limits (TrimLimits.h): a still picture's clip has no media end.
// Main executor only: reads the live timeline, project and snap facade.
#include <optional>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "TimelineKit/TrimLimits.h"

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace TimelineKit {
class ClipModel;
}

namespace OrvantaApp::EditTargets {

using CoreMediaPlus::Rational;

/// How near, in screen points, an edge must come to another for a drag to snap to it, at every zoom.
inline constexpr double snapDistance = 8;
/// The widest zone at each end of a clip that grabs its edge for a trim, in points.
inline constexpr double edgeGrip = 8;

/// The project's frame rate (24 per second when it has none usable).
Rational projectRate(const OrvantaAPI::OrvantaEngine& engine);
/// The zone at each end of a clip `clipWidth` points wide that grabs its edge: `edgeGrip`, or a third of a
/// narrower clip.
double edgeZone(double clipWidth);
/// Which edge a content x grabs on a clip drawn from `left`, `width` points wide; none in its middle.
std::optional<CoreMediaPlus::TrimEdge> edgeAt(double left, double width, double x);

/// The start a move by `dx` points gives the clip: the nearest frame, then snapped by its start or its end,
/// never before 0.
Rational moveTarget(OrvantaAPI::OrvantaEngine& engine, const TimelineKit::ClipModel& clip, double dx, double zoom);
/// The limits a trim of the clip keeps to: one frame at least, and its media's end unless it is a still.
TimelineKit::TrimLimits trimLimits(const OrvantaAPI::OrvantaEngine& engine, const TimelineKit::ClipModel& clip);
/// Where a trim of `edge` by `dx` points takes that edge: the nearest frame, snapped, then clamped to the
/// limits; none when the model could not clamp it (an unknown clip).
std::optional<Rational> trimTarget(OrvantaAPI::OrvantaEngine& engine, const TimelineKit::ClipModel& clip,
                                   CoreMediaPlus::TrimEdge edge, double dx, double zoom);
/// Where media dropped at content x goes: the frame under the pointer, snapped.
Rational dropTarget(OrvantaAPI::OrvantaEngine& engine, double x, double zoom);
/// The frame under content x (ruler clicks, blade clicks).
Rational frameUnder(const OrvantaAPI::OrvantaEngine& engine, double x, double zoom);

}  // namespace OrvantaApp::EditTargets
