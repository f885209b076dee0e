#include "TimelineKit/TimelineModel.h"

#include "TimelineKit/MainThread.h"

#include <cassert>

namespace TimelineKit {

std::shared_ptr<TimelineModel> TimelineModel::create() { return std::make_shared<TimelineModel>(CreationToken{}); }

// Undo and redo run only recorded steps, none of which updates the duration; doing it after each keeps
// `duration` true to the clips whatever the history did.
TimelineModel::TimelineModel(CreationToken) : undoManager_([this] { recalculateDuration(); }) {
    clipIndex_.setWriteListener([this] { clipWritten_.emit(); });
}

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

void TimelineModel::fileClip(std::shared_ptr<ClipModel> clip) {
    assertOnMainExecutor();
    assert(clip && "filing needs a clip");
    const auto previous = allClips_.put(clip);
    if (previous) clipIndex_.remove(*previous);
    clipIndex_.add(clip);
}

void TimelineModel::shiftCapturedClips(std::span<const ShiftCapture> captures, const Rational& offset) {
    assertOnMainExecutor();
    const TrackClipIndex::WriteBatch batch(clipIndex_);
    for (const auto& capture : captures) {
        auto target = capture.object.lock();
        if (!target || !clipIndex_.holds(*target)) target = clip(capture.clipID);
        if (target) target->setStartTime(target->startTime() + offset);
    }
}

std::shared_ptr<ClipModel> TimelineModel::takeClip(const Uuid& clipID) {
    assertOnMainExecutor();
    std::shared_ptr<ClipModel> taken = allClips_.take(clipID);
    if (!taken) return nullptr;
    clipIndex_.remove(*taken);
    changed_.emit(Property::allClips);
    return taken;
}

bool TimelineModel::overrunsDurationLimit(const std::optional<Rational>& endBefore) const {
    if (!durationLimit_) return false;
    const auto end = clipIndex_.latestEnd();
    return end && *durationLimit_ < *end && (!endBefore || *endBefore < *end);
}

bool TimelineModel::refusesClipEnd(const Rational& end) {
    if (!durationLimit_ || !(*durationLimit_ < end)) return false;
    const auto current = clipIndex_.latestEnd();
    if (current && !(*current < end)) return false;
    ++durationLimitRefusals_;
    return true;
}

bool TimelineModel::requestAsOneStep(const std::string& description, const std::function<bool()>& edits) {
    assertOnMainExecutor();
    undoManager_.beginGathering();
    bool done = false;
    try {
        done = edits();
    } catch (...) {
        undoManager_.endGathering(description, false);
        recalculateDuration();
        throw;
    }
    undoManager_.endGathering(description, done);
    if (!done) recalculateDuration();
    return done;
}

bool TimelineModel::commitEdit(OperationChain redo, OperationChain undo, std::string description) {
    assertOnMainExecutor();
    const auto endBefore = durationLimit_ ? clipIndex_.latestEnd() : std::nullopt;
    if (!runRollingBack(redo, undo)) return false;
    if (overrunsDurationLimit(endBefore)) {
        // Too long to play or export: the edit is taken back whole, as a failing step would be.
        undo.runLast(undo.size());
        ++durationLimitRefusals_;
        return false;
    }
    undoManager_.record(std::move(undo), std::move(redo), std::move(description));
    return true;
}

}  // namespace TimelineKit
