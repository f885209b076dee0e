/*
 * Keeps the clip store and the per-track clip index in step, and carries edits through to the undo
 * history. An edit reaches commitEdit as a redo and an undo chain; it is run, measured against the
 * duration limit and only then recorded. requestAsOneStep gathers several edits into one step,
 * while rippleTrack and unrippleTrack move the later clips of a track and bring them back.
 * Observers are told after the model's state has changed.
 */
#include "TimelineKit/TimelineModel.h"

#include "CoreMediaPlus/FrameTimecode.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"

#include <cassert>

namespace TimelineKit {

std::shared_ptr<TimelineModel> TimelineModel::create() { return std::make_shared<TimelineModel>(CreationToken{}); }

std::shared_ptr<TimelineModel> TimelineModel::create(std::size_t clipIndexChunkCapacity) {
    return std::make_shared<TimelineModel>(CreationToken{}, clipIndexChunkCapacity);
}

// Undo and redo run only recorded steps, none of which updates the duration; doing it after each keeps
// `duration` true to the clips whatever the history did.
TimelineModel::TimelineModel(CreationToken, std::size_t clipIndexChunkCapacity)
    : undoManager_([this] { recalculateDuration(); }), clipIndex_(clipIndexChunkCapacity) {
    clipIndex_.setWriteListener([this] { clipWritten_.emit(); });
}

// Stores the value before emitting, so an observer that reads the property back sees the new one.
template <class T>
void TimelineModel::replaceAndAnnounce(T& field, T value, Property property) {
    assertOnMainExecutor();
    field = std::move(value);
    changed_.emit(property);
}

void TimelineModel::setSelection(CoreMediaPlus::SelectionState selection) {
    replaceAndAnnounce(selection_, std::move(selection), Property::selection);
}

void TimelineModel::setVideoTracks(VideoTracks tracks) {
    replaceAndAnnounce(videoTracks_, std::move(tracks), Property::videoTracks);
}

void TimelineModel::setAudioTracks(AudioTracks tracks) {
    replaceAndAnnounce(audioTracks_, std::move(tracks), Property::audioTracks);
}

void TimelineModel::setSubtitleTracks(SubtitleTracks tracks) {
    replaceAndAnnounce(subtitleTracks_, std::move(tracks), Property::subtitleTracks);
}

void TimelineModel::setCompoundClips(CompoundClips compounds) {
    replaceAndAnnounce(compoundClips_, std::move(compounds), Property::compoundClips);
}

void TimelineModel::setMulticamClips(MulticamClips multicams) {
    replaceAndAnnounce(multicamClips_, std::move(multicams), Property::multicamClips);
}

void TimelineModel::storeClip(std::shared_ptr<ClipModel> clip) {
    fileClip(std::move(clip));
    changed_.emit(Property::allClips);
}

// Makes no allClips announcement itself; storeClip adds that.
void TimelineModel::fileClip(std::shared_ptr<ClipModel> clip) {
    assertOnMainExecutor();
    assert(clip && "filing needs a clip");
    const auto previous = allClips_.put(clip);
    // A clip displaced from the store must leave the index too, or track queries would still find
    // it.
    if (previous) clipIndex_.remove(*previous);
    clipIndex_.add(clip);
}

void TimelineModel::shiftCapturedClips(std::span<const ShiftCapture> captures, const Rational& offset) {
    assertOnMainExecutor();
    const TrackClipIndex::WriteBatch batch(clipIndex_);
    for (const auto& capture : captures) {
        auto target = capture.object.lock();
        // The captured object is used while it is still indexed. Otherwise the clip now stored
        // under the same id stands in for it, and a capture with neither is skipped.
        if (!target || !clipIndex_.holds(*target)) target = clip(capture.clipID);
        if (target) target->setStartTime(target->startTime() + offset);
    }
}

void TimelineModel::rippleTrack(TrackRipple& ripple) {
    assertOnMainExecutor();
    // Results of an earlier run are cleared first: a leftover movedRun would make unrippleTrack
    // ignore movedClips.
    ripple.movedRun.reset();
    ripple.movedClips.clear();
    using Outcome = TrackClipOrder::Shifted::Outcome;
    const auto shifted = clipIndex_.shiftFrom(ripple.trackID, ripple.from, Uuid(), ripple.offset);
    if (shifted.outcome == Outcome::moved) ripple.movedRun.emplace(shifted.firstStart, shifted.firstID);
    // Only a refused shift goes on to the clip-by-clip way. The clips are captured before they
    // move, so unrippleTrack can shift exactly those back.
    if (shifted.outcome != Outcome::refused) return;
    ripple.movedClips = captureClipsToShift(ripple.from, {ripple.trackID});
    shiftCapturedClips(ripple.movedClips, ripple.offset);
}

void TimelineModel::unrippleTrack(const TrackRipple& ripple) {
    assertOnMainExecutor();
    const Rational back = Rational::zero() - ripple.offset;
    if (ripple.movedRun) {
        // Named copies, not a structured binding: the lambda below captures them.
        const Rational start = ripple.movedRun->first;
        const Uuid id = ripple.movedRun->second;
        if (clipIndex_.shiftFrom(ripple.trackID, start, id, back).outcome != TrackClipOrder::Shifted::Outcome::refused)
            return;
        // The run cannot move back as a whole (the timeline is not as the ripple left it): clip by clip.
        std::vector<ShiftCapture> run;
        clipIndex_.forEachClipFrom(ripple.trackID, start, [&](const auto& clip) {
            // Clips sharing the start are told apart by id. If the run begins at 10 s with id B, a
            // clip A at 10 s stays, while B and C at 10 s move. The run is collected before
            // shifting, so start times do not change during the walk.
            if (clip->startTime() != start || !(clip->id() < id)) run.push_back({clip->id(), clip});
        });
        shiftCapturedClips(run, back);
        return;
    }
    shiftCapturedClips(ripple.movedClips, back);
}

std::shared_ptr<ClipModel> TimelineModel::takeClip(const Uuid& clipID) {
    assertOnMainExecutor();
    std::shared_ptr<ClipModel> taken = allClips_.take(clipID);
    if (!taken) return nullptr;
    // Done before the announcement, so observers find the clip gone from both store and index.
    clipIndex_.remove(*taken);
    changed_.emit(Property::allClips);
    return taken;
}

// True only when the timeline ends past the limit and also later than before the edit. With a
// limit of 100 s and an end already at 120 s, an edit leaving the end at 110 s or 120 s passes,
// and one reaching 130 s does not.
bool TimelineModel::overrunsDurationLimit(const std::optional<Rational>& endBefore) const {
    if (!durationLimit_) return false;
    const auto end = clipIndex_.latestEnd();
    return end && *durationLimit_ < *end && (!endBefore || *endBefore < *end);
}

// Applies the same rule to a planned end before anything is changed. An ok outcome means the end
// is allowed; only a refusal is counted.
EditOutcome TimelineModel::refusesClipEnd(const Rational& end) {
    if (!durationLimit_ || !(*durationLimit_ < end)) return {};
    const auto current = clipIndex_.latestEnd();
    if (current && !(*current < end)) return {};
    ++durationLimitRefusals_;
    return RefusalReasons::beyondDurationLimit(*this, *durationLimit_);
}

EditOutcome TimelineModel::requestAsOneStep(const std::string& description, const std::function<EditOutcome()>& edits) {
    assertOnMainExecutor();
    // Every path from here must reach endGathering, which is why an exception is caught, the
    // gathering closed as failed and the exception thrown on.
    undoManager_.beginGathering();
    EditOutcome outcome;
    try {
        outcome = edits();
    } catch (...) {
        undoManager_.endGathering(description, false);
        recalculateDuration();
        throw;
    }
    undoManager_.endGathering(description, outcome.ok());
    // Edits that succeeded before the failing one may already have updated the duration, so it is
    // worked out again.
    if (!outcome) recalculateDuration();
    return outcome;
}

EditOutcome TimelineModel::commitEdit(OperationChain redo, OperationChain undo, std::string description) {
    assertOnMainExecutor();
    // Has to be read before the chain runs, as the comparison needs the old end; without a limit
    // it is not needed.
    const auto endBefore = durationLimit_ ? clipIndex_.latestEnd() : std::nullopt;
    if (!runRollingBack(redo, undo)) return RefusalReasons::stepFailed(description);
    if (overrunsDurationLimit(endBefore)) {
        // Too long to play or export: the edit is taken back whole, as a failing step would be.
        undo.runLast(undo.size());
        ++durationLimitRefusals_;
        return RefusalReasons::beyondDurationLimit(*this, *durationLimit_);
    }
    // Reached only by an edit that ran and kept to the limit, so refused edits leave no history
    // entry. Undo is passed before redo here, the reverse of this method's own parameters.
    undoManager_.record(std::move(undo), std::move(redo), std::move(description));
    return {};
}

std::string TimelineModel::timecodeOf(const Rational& time) const {
    Rational rate = timecodeRate_ ? timecodeRate_() : Rational(24, 1);
    // Falls back to 24 frames per second for an unusable rate. Validity is tested separately
    // because an invalid value has no place in the ordering.
    if (!rate.isValid() || rate <= Rational::zero()) rate = Rational(24, 1);
    return CoreMediaPlus::frameTimecode(time, rate);
}

std::string TimelineModel::trackLabel(const Uuid& trackID) const {
    // An id with no track still gives a readable label, so refusal messages can name a track that
    // does not exist.
    if (const auto* track = findTrack(trackID)) return track->name();
    return "track " + trackID.string();
}

}  // namespace TimelineKit
