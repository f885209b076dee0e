// Roll, slip, slide, blade all, speed change and ramp, append, place on top, fit to fill and replace
// in the random edit table.

#include "RandomEdits.h"

#include <cmath>
#include <limits>

namespace TimelineKitTesting {
namespace {

using namespace TimelineKit;
using E = TimelineEvent;

/// A source range starting at a random point, of a random (sometimes empty or negative) length.
std::pair<Rational, Rational> sourceRange(RandomEditContext& c) {
    // The in point lies from 0 to 10 s. A length of -1 s after an in point of 2.5 s gives an out
    // point of 1.5 s; 5 of the 37 possible lengths are zero or less.
    const Rational in = quarters(c.between(0, 40));
    return {in, in + c.anyLength()};
}

/// The clip after (or before) the given one on its track, mostly; sometimes any clip or an unknown id.
std::optional<Uuid> neighbourOf(RandomEditContext& c, const Uuid& clipID, int direction) {
    // No value means the caller names no neighbour: slide passes that on, while roll trim puts any
    // clip in its place.
    if (c.chance(0.2)) return std::nullopt;
    if (c.chance(0.1)) return c.anyClipID();
    const auto clip = c.timeline->clip(clipID);
    if (!clip) return Uuid::random();
    const auto clips = c.timeline->clipsOnTrack(clip->trackID());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (clips[i]->id() != clipID) continue;
        // Signed, so that the step before the first clip gives -1 and fails the range check
        // instead of wrapping round. At either end of the track the loop runs out and an unknown
        // id is returned.
        const auto j = static_cast<std::ptrdiff_t>(i) + direction;
        if (j >= 0 && j < std::ssize(clips)) return clips[static_cast<std::size_t>(j)]->id();
    }
    return Uuid::random();
}

Rational offset(RandomEditContext& c) { return quarters(c.between(-12, 12)); }

/// How many splits a blade all at `at` makes: one per video or audio track whose covering clip
/// straddles the time.
std::size_t cutsAt(const TimelineModel& timeline, const Rational& at) {
    std::size_t cuts = 0;
    const auto count = [&](const Uuid& trackID) {
        const auto clip = timeline.clipAt(at, trackID);
        // A clip that starts exactly at the time has nothing to its left to cut off. Locked tracks
        // count like the others.
        if (clip && clip->startTime() < at) ++cuts;
    };
    for (const auto& track : timeline.videoTracks()) count(track->id());
    for (const auto& track : timeline.audioTracks()) count(track->id());
    return cuts;
}

// For edits that record several steps or publish several events; both lists must be in the order
// the timeline produces them.
EditAttempt steps(Succeeded succeeded, std::vector<std::string> descriptions, std::vector<std::size_t> eventKinds) {
    return {succeeded.value, std::move(descriptions), std::move(eventKinds)};
}

const RandomEditRegistration trimAndSpeedEdits{
    {
        {"roll trim",
         [](RandomEditContext& c) {
             const Uuid left = c.anyClipID();
             // value_or evaluates its argument even when a neighbour was found, so the extra clip
             // is drawn every time and the seed's later draws depend on it.
             const Uuid right = neighbourOf(c, left, +1).value_or(c.anyClipID());
             const auto rightClip = c.timeline->clip(right);
             const Rational to = rightClip ? c.timeNear(*rightClip) : c.anyTime();
             // One undo step covers both clips, but each of them publishes its own resize.
             return steps(c.timeline->requestRollTrim(left, right, to), {"Roll Trim"},
                          {eventKind<E::ClipResized>(), eventKind<E::ClipResized>()});
         }},
        {"slip",
         [](RandomEditContext& c) {
             return singleStep<E::ClipResized>(c.timeline->requestSlip(c.anyClipID(), offset(c)), "Slip");
         }},
        {"slide",
         [](RandomEditContext& c) {
             const Uuid clipID = c.anyClipID();
             const auto left = neighbourOf(c, clipID, -1);
             const auto right = neighbourOf(c, clipID, +1);
             // A single move event is expected whether or not neighbours are named.
             return singleStep<E::ClipMoved>(c.timeline->requestSlide(clipID, offset(c), left, right), "Slide");
         }},
        {"blade all",
         [](RandomEditContext& c) {
             const Uuid clipID = c.anyClipID();
             const auto clip = c.timeline->clip(clipID);
             const Rational at = clip ? c.timeNear(*clip) : c.anyTime();
             // Counted before the request, because afterwards the right halves start at the cut
             // and would no longer count. The same time must go to both calls.
             const std::size_t cuts = cutsAt(*c.timeline, at);
             // A time across clips on V1 and A1 gives two steps and two events. With no cuts both
             // lists are empty, and the request refuses because there is nothing to cut.
             return steps(c.timeline->requestBladeAll(at), std::vector<std::string>(cuts, "Split Clip"),
                          std::vector<std::size_t>(cuts, eventKind<E::ClipSplit>()));
         }},
        {"speed change",
         [](RandomEditContext& c) {
             const Uuid clipID = c.anyClipID();
             const auto clip = c.timeline->clip(clipID);
             // The last three of the nine, zero, a negative and NaN, are not valid speeds, so a
             // third of the draws must be refused. The clip's own speed asks for a change to the
             // value it already has.
             const double speeds[] = {2.0,       0.5,  1.5,
                                      1.0 / 3.0, 3.0,  clip ? clip->speed() : 1.0,
                                      0.0,       -1.0, std::numeric_limits<double>::quiet_NaN()};
             const double speed = speeds[static_cast<std::size_t>(c.between(0, std::ssize(speeds) - 1))];
             return singleStep<E::ClipResized>(c.timeline->requestSpeedChange(clipID, speed), "Speed Change");
         }},
        {"speed ramp",
         [](RandomEditContext& c) {
             // Stays empty four times in ten, so the request is also made without a curve.
             std::optional<CoreMediaPlus::TimeRemapCurve> curve;
             if (c.chance(0.6))
                 curve = CoreMediaPlus::TimeRemapCurve::constantSpeed(1.5, static_cast<double>(c.between(1, 8)));
             return singleStep<E::ClipResized>(c.timeline->requestSetSpeedRamp(c.anyClipID(), curve), "Speed Ramp");
         }},
        {"append at end",
         [](RandomEditContext& c) {
             const auto [in, out] = sourceRange(c);
             const auto added = c.timeline->requestAppendAtEnd(Uuid::random(), c.anyTrackID(), in, out);
             return singleStep<E::ClipAdded>(added.has_value(), "Add Clip");
         }},
        {"place on top",
         [](RandomEditContext& c) {
             const auto [in, out] = sourceRange(c);
             // Taken before the request, since only a comparison with the count afterwards shows
             // whether a track had to be made.
             const std::size_t videoTracks = c.timeline->videoTracks().size();
             const auto added = c.timeline->requestPlaceOnTop(Uuid::random(), c.anyTime(), in, out);
             if (c.timeline->videoTracks().size() == videoTracks)
                 return singleStep<E::ClipAdded>(added.has_value(), "Add Clip");
             // Going from two video tracks to three means the track was added first and the clip
             // placed on it, so undo meets two steps.
             return steps(added.has_value(), {"Add Track", "Add Clip"},
                          {eventKind<E::TrackAdded>(), eventKind<E::ClipAdded>()});
         }},
        {"fit to fill",
         [](RandomEditContext& c) {
             const auto [in, out] = sourceRange(c);
             // One in five fills is counted in thirtieths, from -1/30 to 4/3 s, which brings in
             // lengths off the quarter-second grid such as 7/30 s.
             const Rational fill = c.chance(0.2) ? Rational(c.between(-1, 40), 30) : c.anyLength();
             const auto added =
                 c.timeline->requestFitToFill(Uuid::random(), c.anyTrackID(), c.anyTime(), in, out, fill);
             // The clip is added first and then has its speed changed, each as a step and an event
             // of its own.
             return steps(added.has_value(), {"Add Clip", "Speed Change"},
                          {eventKind<E::ClipAdded>(), eventKind<E::ClipResized>()});
         }},
        {"replace edit",
         [](RandomEditContext& c) {
             const Uuid clipID = c.anyClipID();
             const auto clip = c.timeline->clip(clipID);
             // An unknown clip skips the chance draw and takes any track. One known clip in ten
             // also gets a freely drawn track, where the playhead may have no clip under it and
             // the edit is refused.
             const Uuid trackID = clip && c.chance(0.9) ? clip->trackID() : c.anyTrackID();
             const Rational playhead = clip ? c.timeNear(*clip) : c.anyTime();
             const auto added = c.timeline->requestReplaceEdit(Uuid::random(), trackID, c.anyTime(), playhead);
             // The old clip goes before the new one arrives, so the delete leads in both the steps
             // and the events.
             return steps(added.has_value(), {"Delete Clip", "Add Clip"},
                          {eventKind<E::ClipRemoved>(), eventKind<E::ClipAdded>()});
         }},
    },
    "trim and speed"};

}  // namespace
}  // namespace TimelineKitTesting
