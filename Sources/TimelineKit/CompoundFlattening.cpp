/*
 * Works out, without changing either timeline, which clips replace a compound's placeholder, on
 * which tracks, and which models come along. planCompoundFlatten finds the compound and its
 * placeholder and makes the refusals that need no clip arithmetic. The Planner then writes clips
 * and new tracks into the plan, and carryModels runs last because it reads the finished clip list
 * and the Planner's map from old to new ids. A refusal part way returns the reason in place of the
 * half-filled plan.
 */
#include "TimelineKit/CompoundFlattening.h"

#include "TimelineKit/ClipCutting.h"
#include "TimelineKit/ModelStep.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace TimelineKit {
namespace {

using CoreMediaPlus::TrackType;

constexpr const char* timeDoesNotFit = "A time of the flattened clips would not fit the timeline.";

struct Span {
    Rational start, end;

    // Both comparisons are strict, so clips that only touch the span do not overlap it: for a span
    // from 4 to 10, a clip ending at 4 or starting at 10 is clear.
    bool overlaps(const ClipModel& clip) const { return clip.startTime() < end && start < clip.endTime(); }
};

struct NestedTrack {
    Uuid id;
    TrackType type;
    bool isFirstVideoTrack;
};

// The flag goes to index 0 even if that track turns out to bring no clips; the second video track
// then still has to find a track of its own. Subtitle tracks can be left out because
// whatCannotComeBack has already refused those with cues.
std::vector<NestedTrack> tracksOf(const TimelineModel& nested) {
    std::vector<NestedTrack> tracks;
    for (std::size_t i = 0; i < nested.videoTracks().size(); ++i)
        tracks.push_back({nested.videoTracks()[i]->id(), TrackType::video, i == 0});
    for (const auto& track : nested.audioTracks()) tracks.push_back({track->id(), TrackType::audio, false});
    return tracks;
}

std::optional<std::string> whatCannotComeBack(const TimelineModel& nested) {
    if (!nested.markerManager().markers().empty())
        return "The compound clip's nested timeline has markers, which flattening cannot bring back.";
    for (const auto& track : nested.subtitleTracks()) {
        // A subtitle track without cues does not stand in the way; it is simply dropped.
        if (!track->cues().empty())
            return "The compound clip's nested timeline has subtitles, which flattening cannot bring back.";
    }
    return std::nullopt;
}

/// Works out the clips a flatten brings back and where they go.
class Planner {
public:
    // The offset turns nested time into time on the containing timeline: a placeholder starting at
    // 100 with sourceIn 5 gives 95, so a nested clip at 8 lands at 103. The timeline and the plan
    // are held by reference and must outlive the Planner.
    Planner(const TimelineModel& timeline, CompoundFlattenPlan& plan, const ClipModel& placeholder)
        : timeline_(timeline),
          plan_(plan),
          shownIn_(placeholder.sourceIn()),
          shownOut_(placeholder.sourceOut()),
          offset_(placeholder.startTime() - placeholder.sourceIn()),
          span_{placeholder.startTime(), placeholder.endTime()},
          enabled_(placeholder.isEnabled()) {
        // Taken from the start, so that freeTrack cannot hand out the track reserved for the first
        // nested video track.
        taken_.insert(placeholder.trackID());
    }

    /// Nothing when every clip could be placed; else the reason.
    std::optional<std::string> bringBack(const TimelineModel& nested) {
        // A constructor cannot return a reason, so the times it took and the offset it derived are
        // tested here, before any clip is compared with them.
        if (!allValid(shownIn_, shownOut_, offset_, span_.start, span_.end)) return timeDoesNotFit;
        for (const auto& track : tracksOf(nested)) {
            std::vector<ClipModel::Snapshot> shown;
            for (const auto& clip : nested.clipsOnTrack(track.id)) {
                auto shownOfClip = shownPart(*clip);
                if (!shownOfClip.fits) return timeDoesNotFit;
                if (shownOfClip.part) shown.push_back(std::move(*shownOfClip.part));
            }
            // The target is chosen only once something is known to be shown, so a nested track
            // with nothing in the stretch neither uses up a free track nor causes a new one.
            if (shown.empty()) continue;
            const Uuid target = track.isFirstVideoTrack ? plan_.placeholderTrackID : freeTrack(track.type);
            for (const auto& snapshot : shown) plan_.clips.push_back(ClipModel::create(snapshot, target));
        }
        return std::nullopt;
    }

    /// The nested clip's ids mapped to the ids of the clips made from them.
    const std::unordered_map<Uuid, Uuid>& newIDs() const { return newIDs_; }

private:
    struct ShownPart {
        bool fits = true;
        std::optional<ClipModel::Snapshot> part;  ///< none when nothing of the clip is shown
    };
    /// The part of the clip the placeholder shows, moved to the placeholder's place under a new id.
    ShownPart shownPart(const ClipModel& clip) {
        if (!allValid(clip.startTime(), clip.endTime())) return {false, std::nullopt};
        // The shown part is where the clip and the stretch intersect. With a stretch from 5 to 9,
        // a clip from 2 to 12 gives 5 to 9, while a clip from 0 to 5 gives 5 to 5 and is left out
        // without counting as a failure.
        const Rational from = std::max(clip.startTime(), shownIn_);
        const Rational to = std::min(clip.endTime(), shownOut_);
        if (!(from < to)) return {};

        const Uuid newID = Uuid::random();
        ClipModel::Snapshot part = clip.snapshot();
        part.id = newID;
        if (clip.startTime() < from) {
            // The cut is given the same newID because its right part replaces the whole snapshot,
            // including the id set above.
            auto cut = cutClip(clip, from, newID);
            if (!cut) return {false, std::nullopt};
            part = std::move(cut->rightPart);
        }
        // This has to follow the head cut and precede the offset, since part.startTime and to are
        // both still in nested time. With startTime 5, sourceIn 3 and to 9, sourceOut becomes 3 +
        // 4 = 7.
        if (to < clip.endTime()) part.sourceOut = part.sourceIn + (to - part.startTime);
        part.startTime = part.startTime + offset_;
        part.isEnabled = part.isEnabled && enabled_;
        // The last value is the clip's end, which the snapshot does not store but which has to fit
        // as well.
        if (!allValid(part.startTime, part.sourceIn, part.sourceOut, part.startTime + (part.sourceOut - part.sourceIn)))
            return {false, std::nullopt};
        newIDs_[clip.id()] = newID;
        return {true, std::move(part)};
    }

    Uuid freeTrack(TrackType type) {
        const auto isFree = [this](const Uuid& trackID) {
            if (taken_.contains(trackID)) return false;
            const auto clips = timeline_.clipsOnTrack(trackID);
            // The test covers the placeholder's whole span, so a clip anywhere under it rules the
            // track out, even where the brought clips would leave room.
            return std::none_of(clips.begin(), clips.end(), [this](const auto& clip) { return span_.overlaps(*clip); });
        };
        const auto pick = [&](const auto& tracks) -> std::optional<Uuid> {
            for (const auto& track : tracks) {
                if (isFree(track->id())) return track->id();
            }
            return std::nullopt;
        };
        auto found = type == TrackType::video ? pick(timeline_.videoTracks()) : pick(timeline_.audioTracks());
        if (!found) found = appendTrack(type);
        // Planned clips are not on the timeline yet, so isFree cannot see them; without this mark
        // two nested tracks could land on one track and overlap.
        taken_.insert(*found);
        return *found;
    }

    Uuid appendTrack(TrackType type) {
        const bool video = type == TrackType::video;
        std::size_t count = video ? timeline_.videoTracks().size() : timeline_.audioTracks().size();
        // Tracks planned earlier are not in the timeline's lists, so they are added to the count:
        // two video tracks and one planned one make the next name V4.
        count += static_cast<std::size_t>(std::count_if(plan_.newTracks.begin(), plan_.newTracks.end(),
                                                        [type](const auto& track) { return track.type == type; }));
        const Uuid id = Uuid::random();
        plan_.newTracks.push_back({id, (video ? "V" : "A") + std::to_string(count + 1), type});
        return id;
    }

    const TimelineModel& timeline_;
    CompoundFlattenPlan& plan_;
    const Rational shownIn_, shownOut_, offset_;
    const Span span_;
    const bool enabled_;
    std::set<Uuid> taken_;
    std::unordered_map<Uuid, Uuid> newIDs_;
};

/// The compounds and multicams the brought clips stand for, with what becomes of each here.
void carryModels(const TimelineModel& timeline, const TimelineModel& nested,
                 const std::unordered_map<Uuid, Uuid>& newIDs, CompoundFlattenPlan& plan) {
    // Seeding the set with the flattened compound keeps it from being carried into its own plan.
    // The set also makes several clips of one asset yield a single entry.
    std::set<Uuid> seen{plan.compound->id()};
    for (const auto& clip : plan.clips) {
        const Uuid& asset = clip->sourceAssetID();
        if (!seen.insert(asset).second) continue;
        std::shared_ptr<CompoundClipModel> compound;
        bool joinsTable = false;
        // The containing timeline's table is asked first, so a compound found in both tables is
        // not marked as joining.
        if (const auto here = timeline.compoundClips().find(asset); here != timeline.compoundClips().end()) {
            compound = here->second;
        } else if (const auto there = nested.compoundClips().find(asset); there != nested.compoundClips().end()) {
            compound = there->second;
            joinsTable = true;
        }
        if (compound) {
            const auto former = compound->parentClipID();
            auto after = former;
            if (former) {
                // Only a parent that was itself brought back has a new id; any other parent link
                // stays as it is.
                if (const auto renamed = newIDs.find(*former); renamed != newIDs.end()) after = renamed->second;
            }
            // A compound already in this timeline's table whose parent keeps its id needs no
            // change, so it gets no entry.
            if (joinsTable || after != former) plan.carriedCompounds.push_back({compound, joinsTable, former, after});
            continue;
        }
        const auto multicam = nested.multicamClips().find(asset);
        if (multicam != nested.multicamClips().end() && !timeline.multicamClips().contains(asset))
            plan.carriedMulticams.push_back(multicam->second);
    }
}

}  // namespace

std::variant<CompoundFlattenPlan, std::string> planCompoundFlatten(const TimelineModel& timeline,
                                                                   const Uuid& compoundClipID) {
    const auto found = timeline.compoundClips().find(compoundClipID);
    if (found == timeline.compoundClips().end()) return std::string("No compound clip has this id.");
    const auto& compound = found->second;
    if (!compound->parentClipID()) return std::string("The compound clip has no placeholder clip.");
    const auto placeholder = timeline.clip(*compound->parentClipID());
    if (!placeholder) return std::string("The compound clip's placeholder clip is not on the timeline.");
    // The Planner moves clips by one constant offset, which matches what the placeholder shows
    // only at speed 1 without a ramp.
    if (placeholder->speed() != 1.0 || placeholder->speedRamp())
        return std::string(
            "The compound clip plays at a changed speed or through a speed ramp, which its clips "
            "cannot take over.");

    CompoundFlattenPlan plan{compound, placeholder->snapshot(), placeholder->trackID(), {}, {}, {}, {}};
    const auto& nested = compound->nestedTimeline();
    // Without a nested timeline the plan is still valid: it names the placeholder and brings back
    // no clips.
    if (!nested) return plan;
    if (auto reason = whatCannotComeBack(*nested)) return *reason;
    Planner planner(timeline, plan, *placeholder);
    if (auto reason = planner.bringBack(*nested)) return *reason;
    carryModels(timeline, *nested, planner.newIDs(), plan);
    return plan;
}

}  // namespace TimelineKit
