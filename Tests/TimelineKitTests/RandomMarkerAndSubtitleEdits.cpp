// The marker and subtitle edits in the random edit table. They record one step each and send no event.

#include "RandomEdits.h"

namespace TimelineKitTesting {
namespace {

using namespace TimelineKit;

// The counterpart of singleStep for edits that publish nothing: the empty list says that even a
// success must send no event. The description is filled in for refusals too, so it counts only
// when the attempt succeeded.
EditAttempt withoutEvent(Succeeded succeeded, std::string description) {
    return {succeeded.value, {std::move(description)}, {}};
}

template <class Items, class IdOf>
Uuid anyIdOf(RandomEditContext& c, const Items& items, IdOf idOf) {
    // Emptiness is tested first, so an empty list uses up no draw and never reaches the index
    // pick.
    if (items.empty() || c.chance(0.1)) return Uuid::random();
    return idOf(items[static_cast<std::size_t>(c.between(0, std::ssize(items) - 1))]);
}

Uuid anyMarkerID(RandomEditContext& c) {
    return anyIdOf(c, c.timeline->markerManager().markers(), [](const TimelineMarker& m) { return m.id; });
}

/// A subtitle track (sometimes a video or audio track's id, or an unknown one).
Uuid anySubtitleTrackID(RandomEditContext& c) {
    if (c.chance(0.05)) return c.anyTrackID();
    return anyIdOf(c, c.timeline->subtitleTracks(), [](const auto& track) { return track->id(); });
}

/// A cue of the track, or of any track, or an unknown id.
Uuid anyCueID(RandomEditContext& c, const Uuid& trackID) {
    const auto& tracks = c.timeline->subtitleTracks();
    // The remove edit below can take the last subtitle track, after which front() would have
    // nothing to return.
    if (tracks.empty()) return Uuid::random();
    std::shared_ptr<SubtitleTrackModel> track = tracks.front();
    // The first track stands in when trackID matches none, and in one match out of twenty. The
    // request then gets a cue that exists but may not belong to the track it names.
    for (const auto& t : tracks)
        if (t->id() == trackID && !c.chance(0.05)) track = t;
    return anyIdOf(c, track->cues(), [](const SubtitleCue& cue) { return cue.id; });
}

// The object exists for its constructor, which files the group during static initialization.
// Adding or moving an entry shifts the ones after it in the table, so a seed may then draw other
// edits.
const RandomEditRegistration markerAndSubtitleEdits{
    {
        {"add marker",
         [](RandomEditContext& c) {
             const auto type = static_cast<MarkerType>(c.between(0, 2));
             const auto color = static_cast<TimelineMarker::Color>(c.between(0, 6));
             const std::optional<Uuid> clipID = c.chance(0.3) ? std::optional(c.anyClipID()) : std::nullopt;
             const std::optional<Rational> duration = c.chance(0.3) ? std::optional(c.anyLength()) : std::nullopt;
             c.timeline->requestAddMarker("Marker", c.anyTime(), type, color, "notes", clipID, duration);
             // Success is stated rather than read from the request, so the step is expected for
             // every draw, including times before zero, unknown clip ids and durations that are
             // empty or negative.
             return withoutEvent(true, "Add Marker");
         }},
        {"remove marker",
         [](RandomEditContext& c) {
             return withoutEvent(c.timeline->requestRemoveMarker(anyMarkerID(c)), "Remove Marker");
         }},
        {"add subtitle track",
         [](RandomEditContext& c) {
             c.timeline->requestAddSubtitleTrack("S" + std::to_string(c.between(1, 9)));
             return withoutEvent(true, "Add Subtitle Track");
         }},
        {"remove subtitle track",
         [](RandomEditContext& c) {
             return withoutEvent(c.timeline->requestRemoveSubtitleTrack(anySubtitleTrackID(c)),
                                 "Remove Subtitle Track");
         }},
        {"add subtitle",
         [](RandomEditContext& c) {
             // Kept in a variable because the end is measured from it: a start of 2 s with a
             // length of -0.5 s asks for a cue ending at 1.5 s.
             const Rational start = c.anyTime();
             const auto added = c.timeline->requestAddSubtitleCue(anySubtitleTrackID(c), "Text", start,
                                                                  start + c.anyLength(), SubtitleStyle::defaultStyle());
             return withoutEvent(added.has_value(), "Add Subtitle");
         }},
        {"remove subtitle",
         [](RandomEditContext& c) {
             // Drawn once and passed to both arguments, so that the cue is mostly looked up on the
             // very track the request names.
             const Uuid trackID = anySubtitleTrackID(c);
             return withoutEvent(c.timeline->requestRemoveSubtitleCue(trackID, anyCueID(c, trackID)),
                                 "Remove Subtitle");
         }},
    },
    "marker and subtitle"};

}  // namespace
}  // namespace TimelineKitTesting
