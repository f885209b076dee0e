// Compound clips: packing clips of one track into a nested timeline, flattening them back, and the
// queries that tell a compound's placeholder from other clips.

#include "TimelineKit/CompoundFlattening.h"
#include "TimelineKit/EditSteps.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/TimeOrder.h"
#include "TimelineKit/TimelineModel.h"

#include <algorithm>
#include <limits>

namespace TimelineKit {
namespace {

using CoreMediaPlus::TrackType;

// Takes the table by value and returns the edited copy, so the table it was read from stays as it
// is until the caller hands the result to a setter. An entry already under the model's id is
// replaced.
template <class Table, class Model>
Table withEntry(Table table, const std::shared_ptr<Model>& model) {
    table[model->id()] = model;
    return table;
}

// The counterpart of withEntry, also working on a copy; an id that is not in the table leaves the
// copy unchanged.
template <class Table>
Table withoutEntry(Table table, const Uuid& id) {
    table.erase(id);
    return table;
}

/// The clips the ids name, by start, then id; ids naming no clip are skipped.
std::vector<std::shared_ptr<ClipModel>> clipsToPack(const TimelineModel& timeline,
                                                    const TimelineModel::ClipIDSet& clipIDs) {
    std::vector<std::shared_ptr<ClipModel>> clips;
    for (const auto& id : clipIDs) {
        if (auto found = timeline.clip(id)) clips.push_back(std::move(found));
    }
    std::sort(clips.begin(), clips.end(), [](const auto& a, const auto& b) {
        // Ids decide only between equal starts. The creation request relies on this order: the
        // front clip gives it the earliest start and the track the others must match.
        if (a->startTime() != b->startTime()) return timeOrderedBefore(a->startTime(), b->startTime());
        return a->id() < b->id();
    });
    return clips;
}

/// A compound whose placeholder is packed follows its clip: it names the copy from now on, so that a
/// later flatten can bring it back as a compound.
struct Renaming {
    // Shared ownership keeps the compound alive for as long as an undo or redo step holds this
    // record.
    std::shared_ptr<CompoundClipModel> compound;
    // The packed clip's id and the id of its copy in the nested timeline; redo sets the second as
    // parent, undo the first.
    Uuid from, to;
};

}  // namespace

EditOutcomeWith<Uuid> TimelineModel::requestCreateCompoundClip(const ClipIDSet& clipIDs) {
    assertOnMainExecutor();
    const auto packed = clipsToPack(*this, clipIDs);
    if (packed.empty()) {
        if (clipIDs.empty()) return EditOutcome::notPossible("A compound clip needs at least one clip");
        // Nothing was found for any id here, so whichever id comes first is a missing one.
        return RefusalReasons::clipNotFound(*clipIDs.begin());
    }
    const Uuid trackID = packed.front()->trackID();
    // Tracked over all clips because the last to start need not be the last to end: clips at 0 to
    // 10 and 2 to 5 end at 10.
    Rational latestEnd = packed.front()->endTime();
    for (const auto& clip : packed) {
        if (clip->trackID() != trackID) {
            // The two tracks are named in the timeline's order, whichever clip came first.
            Uuid first = trackID, second = clip->trackID();
            // The walk notes whether the second track turns up before the first; if it does, the
            // two are swapped for the message.
            bool secondSeenFirst = false, firstSeen = false;
            forEachTrack([&](const auto& track) {
                if (track->id() == first) firstSeen = true;
                else if (track->id() == second && !firstSeen) secondSeenFirst = true;
            });
            if (secondSeenFirst) std::swap(first, second);
            return EditOutcome::notPossible("The clips of a compound clip must lie on one track: they lie on " +
                                            trackLabel(first) + " and " + trackLabel(second));
        }
        // Tested before the end enters std::max, so invalid times are never compared. The front
        // clip passes through here too, which covers the initial latestEnd and the earliest start
        // taken below.
        if (!allValid(clip->startTime(), clip->endTime())) return RefusalReasons::timeOutOfRange();
        latestEnd = std::max(latestEnd, clip->endTime());
    }
    const Rational earliest = packed.front()->startTime();
    const Rational span = latestEnd - earliest;
    if (!span.isValid()) return RefusalReasons::timeOutOfRange();

    // The nested timeline is filled once, through its own requests; redo of the creation brings back this
    // very timeline with whatever it holds by then.
    const auto nested = TimelineModel::create();
    const Uuid nestedTrack = nested->requestTrackInsert(0, TrackType::video).value();
    std::vector<Renaming> renamings;
    for (const auto& clip : packed) {
        // Starts become relative to the earliest clip: clips at 10 to 14 and 16 to 20 get copies
        // at 0 and 6, and the placeholder lies at 10 with a span of 10.
        const auto copyID = nested->requestAddClip(clip->sourceAssetID(), nestedTrack, clip->startTime() - earliest,
                                                   clip->sourceIn(), clip->sourceOut());
        const auto copy = nested->clip(copyID.value());
        // requestAddClip is given only the asset, track and times, so speed, ramp and enabled flag
        // are copied over afterwards.
        copy->setSpeed(clip->speed());
        copy->setSpeedRamp(clip->speedRamp());
        copy->setEnabled(clip->isEnabled());
        // Sharing a compound's asset id is not enough: the rename is noted only when this clip is
        // the compound's recorded parent. Nothing is changed yet; the steps below do that.
        if (const auto inner = compoundClips_.find(clip->sourceAssetID());
            inner != compoundClips_.end() && inner->second->parentClipID() == clip->id())
            renamings.push_back({inner->second, clip->id(), copy->id()});
    }
    const auto compound = CompoundClipModel::create(Uuid::random(), "Compound Clip", nested);
    // The placeholder uses the compound's id as its source asset, which is how isCompoundClip and
    // nestedTimeline recognise it.
    const auto placeholder =
        ClipModel::create(Uuid::random(), compound->id(), trackID, earliest, Rational::zero(), span);

    // The steps hold the timeline weakly, so keeping them does not keep the timeline alive.
    const auto weak = weak_from_this();
    StepPair steps;
    // The snapshot is taken now, while the clip is still in the timeline; the track goes along
    // separately because a snapshot names none.
    for (const auto& clip : packed)
        steps.add(EditSteps::remove(weak, clip->id()), EditSteps::restore(weak, clip->snapshot(), trackID));
    for (const auto& renaming : renamings) {
        steps.add(modelStep(weak,
                            [renaming](TimelineModel&) {
                                renaming.compound->setParentClipID(renaming.to);
                                return true;
                            }),
                  modelStep(weak, [renaming](TimelineModel&) {
                      renaming.compound->setParentClipID(renaming.from);
                      return true;
                  }));
    }
    // Clip, table entry and parent id belong together, so one step sets them all. The redo side
    // captures the compound itself and so still has it after undo has dropped the table entry.
    steps.add(modelStep(weak,
                        [placeholder = placeholder->snapshot(), trackID, compound](TimelineModel& model) {
                            model.performClipRestore(placeholder, trackID);
                            model.setCompoundClips(withEntry(model.compoundClips(), compound));
                            compound->setParentClipID(placeholder.id);
                            return true;
                        }),
              modelStep(weak, [placeholderID = placeholder->id(), compoundID = compound->id()](TimelineModel& model) {
                  model.takeClip(placeholderID);
                  model.setCompoundClips(withoutEntry(model.compoundClips(), compoundID));
                  return true;
              }));
    // A refused edit returns here, before the duration is recalculated.
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Create Compound Clip"); !outcome)
        return outcome;
    recalculateDuration();
    return compound->id();
}

EditOutcome TimelineModel::requestFlattenCompoundClip(const Uuid& compoundClipID) {
    assertOnMainExecutor();
    // The plan is either a full description of the edit or a text saying why it cannot be done;
    // flattenRefusal asks the same function, so both give the same reason.
    auto planned = planCompoundFlatten(*this, compoundClipID);
    const auto* plan = std::get_if<CompoundFlattenPlan>(&planned);
    if (!plan) {
        auto& reason = std::get<std::string>(planned);
        // The same text is reported as not found when no clip has this id, and as not possible
        // when the clip exists but cannot be flattened.
        if (!clip(compoundClipID)) return EditOutcome::notFound(std::move(reason));
        return EditOutcome::notPossible(std::move(reason));
    }

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(EditSteps::remove(weak, plan->placeholder.id),
              EditSteps::restore(weak, plan->placeholder, plan->placeholderTrackID));
    // Track steps are added ahead of the clip steps, since a clip may be restored onto one of
    // these new tracks.
    for (const auto& track : plan->newTracks) {
        steps.add(
            modelStep(weak,
                      [track](TimelineModel& model) {
                          return model.performTrackInsert(track.id, track.name, track.type,
                                                          std::numeric_limits<std::int64_t>::max());
                      }),
            modelStep(weak, [track](TimelineModel& model) { return model.performTrackRemove(track.id, track.type); }));
    }
    // The plan's clips serve only as descriptions: each step keeps a snapshot and a track id, and
    // the clip is built from them when the step runs.
    for (const auto& clip : plan->clips)
        steps.add(EditSteps::restore(weak, clip->snapshot(), clip->trackID()), EditSteps::remove(weak, clip->id()));
    // A carried compound gets a new parent clip in any case, but enters this timeline's table only
    // when joinsTable is set; undo takes it out under the same condition and puts the former
    // parent back.
    for (const auto& carried : plan->carriedCompounds) {
        steps.add(modelStep(weak,
                            [carried](TimelineModel& model) {
                                if (carried.joinsTable)
                                    model.setCompoundClips(withEntry(model.compoundClips(), carried.compound));
                                carried.compound->setParentClipID(carried.parentClipID);
                                return true;
                            }),
                  modelStep(weak, [carried](TimelineModel& model) {
                      carried.compound->setParentClipID(carried.formerParentClipID);
                      if (carried.joinsTable)
                          model.setCompoundClips(withoutEntry(model.compoundClips(), carried.compound->id()));
                      return true;
                  }));
    }
    // Unlike the compounds, these are entered without a condition and have no parent id to change.
    for (const auto& multicam : plan->carriedMulticams) {
        steps.add(modelStep(weak,
                            [multicam](TimelineModel& model) {
                                model.setMulticamClips(withEntry(model.multicamClips(), multicam));
                                return true;
                            }),
                  modelStep(weak, [id = multicam->id()](TimelineModel& model) {
                      model.setMulticamClips(withoutEntry(model.multicamClips(), id));
                      return true;
                  }));
    }
    // Drops the flattened compound from the table. The undo step owns it through its capture, so
    // the nested timeline can come back with it.
    steps.add(modelStep(weak,
                        [id = plan->compound->id()](TimelineModel& model) {
                            model.setCompoundClips(withoutEntry(model.compoundClips(), id));
                            return true;
                        }),
              modelStep(weak, [compound = plan->compound](TimelineModel& model) {
                  model.setCompoundClips(withEntry(model.compoundClips(), compound));
                  return true;
              }));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Flatten Compound Clip"); !outcome)
        return outcome;
    recalculateDuration();
    return {};
}

std::optional<std::string> TimelineModel::flattenRefusal(const Uuid& compoundClipID) const {
    // Builds the whole plan and throws it away, without changing the timeline; no value means that
    // flattening can be planned.
    auto planned = planCompoundFlatten(*this, compoundClipID);
    if (auto* reason = std::get_if<std::string>(&planned)) return std::move(*reason);
    return std::nullopt;
}

bool TimelineModel::isCompoundClip(const Uuid& clipID) const {
    const auto found = clip(clipID);
    // An id that names no clip gives false, the same answer as for an ordinary clip.
    return found && compoundClips_.contains(found->sourceAssetID());
}

// Null both for an unknown clip and for one whose asset is not a compound. The result is const, so
// callers can read the nested timeline but not edit it through this pointer.
std::shared_ptr<const TimelineModel> TimelineModel::nestedTimeline(const Uuid& clipID) const {
    const auto found = clip(clipID);
    if (!found) return nullptr;
    const auto compound = compoundClips_.find(found->sourceAssetID());
    return compound == compoundClips_.end() ? nullptr : compound->second->nestedTimeline();
}

}  // namespace TimelineKit
