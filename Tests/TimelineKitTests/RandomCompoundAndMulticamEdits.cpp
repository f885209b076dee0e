// The compound and multicam operations in the random edit table.

#include "RandomEdits.h"

#include <algorithm>

namespace TimelineKitTesting {
namespace {

using namespace TimelineKit;
using E = TimelineEvent;

/// Some clips of one track, now and then with an unknown id or a clip of another track.
TimelineModel::ClipIDSet anyClipsToPack(RandomEditContext& c) {
    TimelineModel::ClipIDSet ids;
    const Uuid first = c.anyClipID();
    ids.insert(first);
    // When the first id names no clip there is no track to draw from, and the set stays at that id
    // unless one of the later draws adds to it. Otherwise each clip of the same track joins with a
    // chance of one half; the first is in already, and a set ignores the repeat.
    if (const auto clip = c.timeline->clip(first)) {
        for (const auto& other : c.timeline->clipsOnTrack(clip->trackID()))
            if (c.chance(0.5)) ids.insert(other->id());
    }
    // These rare extras may come from another track or name nothing, which gives the pack request
    // sets it may have to refuse.
    if (c.chance(0.1)) ids.insert(c.anyClipID());
    if (c.chance(0.05)) ids.insert(Uuid::random());
    return ids;
}

/// A key of the table mostly, else a clip id or an unknown id.
template <class Table>
Uuid anyKeyOf(RandomEditContext& c, const Table& table) {
    // The check for an empty table comes first, because the code below needs at least one entry:
    // with none, the upper bound would be -1 and there would be no key to return.
    if (table.empty() || c.chance(0.1)) return c.chance(0.5) ? c.anyClipID() : Uuid::random();
    auto entry = table.begin();
    // The table is only walked forward from its beginning, so it needs no access by index. The
    // bounds are inclusive, hence the size minus one.
    std::advance(entry, c.between(0, std::ssize(table) - 1));
    return entry->first;
}

/// The placeholder of a multicam mostly, else any clip.
Uuid anyMulticamPlaceholder(RandomEditContext& c) {
    std::vector<Uuid> placeholders;
    // A clip counts as a placeholder when its source asset id is a key in the multicam table.
    for (const auto& [id, clip] : c.timeline->allClips())
        if (c.timeline->multicamClips().contains(clip->sourceAssetID())) placeholders.push_back(id);
    // Sorting makes the pick depend on the ids alone and not on the order in which the clip table
    // is walked.
    std::sort(placeholders.begin(), placeholders.end());
    if (placeholders.empty() || c.chance(0.1)) return c.anyClipID();
    return placeholders[static_cast<std::size_t>(c.between(0, std::ssize(placeholders) - 1))];
}

std::vector<MulticamAngle> anyAngles(RandomEditContext& c) {
    std::vector<MulticamAngle> angles;
    // Draws 0 to 3 angles, numbered downwards: a draw of 3 gives "Angle 3", "Angle 2", "Angle 1".
    // An empty list is a deliberate possibility, since creation must refuse it. The two times are
    // drawn separately, so the second may be the earlier one.
    for (std::int64_t i = c.between(0, 3); i > 0; --i)
        angles.emplace_back(Uuid::random(), "Angle " + std::to_string(i), Uuid::random(), c.anyTime(), c.anyTime());
    return angles;
}

const RandomEditRegistration compoundAndMulticamEdits{
    {
        {"create compound",
         [](RandomEditContext& c) {
             const bool created = c.timeline->requestCreateCompoundClip(anyClipsToPack(c)).has_value();
             // The three parts are success, the undo descriptions in order, and the event kinds.
             // The last is empty here because packing is expected to publish no timeline event.
             return EditAttempt{created, {"Create Compound Clip"}, {}};
         }},
        {"flatten compound",
         [](RandomEditContext& c) {
             const bool flattened =
                 c.timeline->requestFlattenCompoundClip(anyKeyOf(c, c.timeline->compoundClips())).ok();
             return EditAttempt{flattened, {"Flatten Compound Clip"}, {}};
         }},
        {"create multicam",
         [](RandomEditContext& c) {
             const auto created =
                 c.timeline->requestCreateMulticamClip(anyAngles(c), c.anyTrackID(), c.anyTime(), c.anyLength());
             return singleStep<E::ClipAdded>(created.has_value(), "Create Multicam Clip");
         }},
        {"switch angle",
         [](RandomEditContext& c) {
             // In about three of ten draws no time is given, which changes the active angle
             // instead of adding a switch.
             const std::optional<Rational> at = c.chance(0.7) ? std::optional(c.anyTime()) : std::nullopt;
             // A multicam made from the random angles has at most three, so 3 is too high for it
             // and -1 is too low for any.
             const bool switched = c.timeline->requestSwitchAngle(anyMulticamPlaceholder(c), c.between(-1, 3), at).ok();
             return EditAttempt{switched, {"Switch Angle"}, {}};
         }},
        // Flattening and switching need a compound or multicam made earlier in the same sequence, which the
        // single edits above seldom meet; these make their own first.
        {"pack, trim the placeholder, flatten",
         [](RandomEditContext& c) {
             const auto compoundID = c.timeline->requestCreateCompoundClip(anyClipsToPack(c));
             // A refused pack ends the sequence with an empty attempt, since the later steps need
             // the compound's id and placeholder.
             if (!compoundID) return EditAttempt{};
             // From here on the attempt counts as a success, and each later step adds its
             // expectations only if its own request succeeds. A refused trim or flatten therefore
             // leaves the list matching the steps really recorded.
             EditAttempt attempt{true, {"Create Compound Clip"}, {}};
             const Uuid placeholderID = *c.timeline->compoundClips().at(*compoundID)->parentClipID();
             if (c.chance(0.6)) {
                 const auto edge = c.chance(0.5) ? CoreMediaPlus::TrimEdge::leading : CoreMediaPlus::TrimEdge::trailing;
                 // Trimming the placeholder first means that the flatten may meet a compound of
                 // which only a part is still shown.
                 if (c.timeline->requestClipResize(placeholderID, edge, c.timeNear(*c.timeline->clip(placeholderID)))) {
                     attempt.descriptions.push_back("Trim Clip");
                     attempt.eventKinds.push_back(eventKind<E::ClipResized>());
                 }
             }
             if (c.timeline->requestFlattenCompoundClip(*compoundID))
                 attempt.descriptions.push_back("Flatten Compound Clip");
             return attempt;
         }},
        {"create multicam, switch twice",
         [](RandomEditContext& c) {
             auto angles = anyAngles(c);
             // This extra angle makes the list non-empty, so creation is not refused for lack of
             // angles. The length drawn below, from 1/4 to 8, is positive for the same purpose.
             angles.emplace_back(Uuid::random(), "Main", Uuid::random(), Rational(0, 1), Rational(60, 1));
             const auto created = c.timeline->requestCreateMulticamClip(angles, c.anyTrackID(), c.anyTime(),
                                                                        Rational(c.between(1, 32), 4));
             if (!created) return EditAttempt{};
             EditAttempt attempt{true, {"Create Multicam Clip"}, {eventKind<E::ClipAdded>()}};
             // Picks from the placeholders on the timeline, so it may be an older multicam or now
             // and then another clip. The switches below may thus be refused even when their index
             // would suit the new one.
             const Uuid placeholderID = anyMulticamPlaceholder(c);
             for (int i = 0; i < 2; ++i) {
                 // few distinct times, so that a switch often replaces one at the same time
                 const std::optional<Rational> at =
                     c.chance(0.8) ? std::optional(Rational(c.between(0, 3), 1)) : std::nullopt;
                 // The upper bound is the number of angles, one past the last valid index of the
                 // new multicam, so both ends of the range are tested. A switch adds a description
                 // but no event kind.
                 if (c.timeline->requestSwitchAngle(placeholderID, c.between(-1, std::ssize(angles)), at))
                     attempt.descriptions.push_back("Switch Angle");
             }
             return attempt;
         }},
    },
    "compound and multicam"};

}  // namespace
}  // namespace TimelineKitTesting
