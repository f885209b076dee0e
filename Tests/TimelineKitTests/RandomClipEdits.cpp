// The clip, track, insert/overwrite and ripple operations in the random edit table.

#include "RandomEdits.h"

namespace TimelineKitTesting {
namespace {

using namespace TimelineKit;
using CoreMediaPlus::TrackType;
using CoreMediaPlus::TrimEdge;
using E = TimelineEvent;

TrimEdge anyEdge(RandomEditContext& c) { return c.chance(0.5) ? TrimEdge::leading : TrimEdge::trailing; }

/// A time for an edit of the clip, or any time when the id names no clip.
Rational timeFor(RandomEditContext& c, const Uuid& clipID) {
    // The id may name no clip, so the lookup has to be checked before the clip is used. A time
    // near the clip makes splits and trims more likely to do something than one drawn from
    // anywhere.
    const auto clip = c.timeline->clip(clipID);
    return clip ? c.timeNear(*clip) : c.anyTime();
}

/// A source range starting at a random point, of a random (sometimes empty or negative) length.
std::pair<Rational, Rational> anySourceRange(RandomEditContext& c) {
    // Starts lie between 0 and 10 in quarter steps; a draw of 7, for example, gives 7/4. The end
    // is the start plus a random length, so it can equal the start or come before it.
    const Rational in = Rational(c.between(0, 40), 4);
    return {in, in + c.anyLength()};
}

// Each entry pairs a name with a function that draws random arguments, makes one request and
// reports whether it succeeded, together with the undo description and event kind that a success
// should produce. Arguments are not filtered for validity, so refusals are an expected outcome and
// are reported as false.
const RandomEditRegistration clipEdits{
    {
        {"add clip",
         [](RandomEditContext& c) {
             const auto [in, out] = anySourceRange(c);
             const auto added = c.timeline->requestAddClip(Uuid::random(), c.anyTrackID(), c.anyTime(), in, out);
             return singleStep<E::ClipAdded>(added.has_value(), "Add Clip");
         }},
        {"delete clip",
         [](RandomEditContext& c) {
             return singleStep<E::ClipRemoved>(c.timeline->requestClipDelete(c.anyClipID()), "Delete Clip");
         }},
        {"lift",
         [](RandomEditContext& c) {
             // A lift is expected to show up under the same description and event as a delete.
             return singleStep<E::ClipRemoved>(c.timeline->requestLift(c.anyClipID()), "Delete Clip");
         }},
        {"split",
         [](RandomEditContext& c) {
             // The clip is drawn first and kept in a variable, because the time is chosen in
             // relation to that same clip.
             const Uuid clipID = c.anyClipID();
             return singleStep<E::ClipSplit>(c.timeline->requestClipSplit(clipID, timeFor(c, clipID)), "Split Clip");
         }},
        {"move",
         [](RandomEditContext& c) {
             const bool moved = c.timeline->requestClipMove(c.anyClipID(), c.anyTrackID(), c.anyTime()).ok();
             return singleStep<E::ClipMoved>(moved, "Move Clip");
         }},
        {"trim",
         [](RandomEditContext& c) {
             const Uuid clipID = c.anyClipID();
             const bool trimmed = c.timeline->requestClipResize(clipID, anyEdge(c), timeFor(c, clipID)).ok();
             return singleStep<E::ClipResized>(trimmed, "Trim Clip");
         }},
        {"insert track",
         [](RandomEditContext& c) {
             const auto type = static_cast<TrackType>(c.between(0, 2));
             // The position is drawn from -1 to 6, so a negative position is tried as well.
             return singleStep<E::TrackAdded>(c.timeline->requestTrackInsert(c.between(-1, 6), type).has_value(),
                                              "Add Track");
         }},
        {"remove track",
         [](RandomEditContext& c) {
             return singleStep<E::TrackRemoved>(c.timeline->requestTrackRemove(c.anyTrackID()), "Remove Track");
         }},
        {"insert edit",
         [](RandomEditContext& c) {
             const auto [in, out] = anySourceRange(c);
             const auto added =
                 c.timeline->requestInsertEdit(Uuid::random(), c.anyTrackID(), c.anyTime(), in, out, c.anyTrackSet());
             // The edit may also affect the other tracks in the random set, but a success is still
             // expected as one undo step with one added clip.
             return singleStep<E::ClipAdded>(added.has_value(), "Insert Edit");
         }},
        {"overwrite edit",
         [](RandomEditContext& c) {
             const auto [in, out] = anySourceRange(c);
             const auto added = c.timeline->requestOverwriteEdit(Uuid::random(), c.anyTrackID(), c.anyTime(), in, out);
             return singleStep<E::ClipAdded>(added.has_value(), "Overwrite Edit");
         }},
        {"ripple overwrite",
         [](RandomEditContext& c) {
             const Uuid clipID = c.anyClipID();
             const auto clip = c.timeline->clip(clipID);
             // Uses the clip's own track, so that a time near the clip has a good chance of
             // landing on it. For an id without a clip, the track is random too.
             const Uuid trackID = clip ? clip->trackID() : c.anyTrackID();
             const Rational at = timeFor(c, clipID);
             // Has to be asked before the request, since the edit changes what lies at this time.
             // The answer decides the expected description: with a clip there it is "Ripple
             // Overwrite", and on an empty spot the operation is recorded as "Overwrite Edit".
             const bool replaces = c.timeline->clipAt(at, trackID) != nullptr;
             const auto [in, out] = anySourceRange(c);
             const auto added =
                 c.timeline->requestRippleOverwrite(Uuid::random(), trackID, at, in, out, c.anyTrackSet());
             return singleStep<E::ClipAdded>(added.has_value(), replaces ? "Ripple Overwrite" : "Overwrite Edit");
         }},
        {"ripple delete",
         [](RandomEditContext& c) {
             // One event for the removed clip is expected however many tracks are in the random
             // set.
             const bool deleted = c.timeline->requestRippleDelete(c.anyClipID(), c.anyTrackSet()).ok();
             return singleStep<E::ClipRemoved>(deleted, "Ripple Delete");
         }},
        {"ripple trim",
         [](RandomEditContext& c) {
             const Uuid clipID = c.anyClipID();
             // Edge and time are drawn independently, so the time may fall on either side of the
             // chosen edge and the trim may shorten or lengthen the clip.
             const bool trimmed =
                 c.timeline->requestRippleTrim(clipID, anyEdge(c), timeFor(c, clipID), c.anyTrackSet()).ok();
             return singleStep<E::ClipResized>(trimmed, "Ripple Trim");
         }},
    },
    "clip"};

}  // namespace
}  // namespace TimelineKitTesting
