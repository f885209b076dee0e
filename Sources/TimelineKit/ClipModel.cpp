/*
 * Builds clips, copies them out as snapshots and converts timeline offsets to source time. The
 * setters go through write, which first brings any shared shift into the stored start, then stores
 * the value and, if it differs, tells the store observer before emitting the changed signal.
 * sourceTime and sourceOffset both follow the ramp when one is set and the constant speed
 * otherwise, but only sourceOffset keeps the constant-speed result exact.
 */
#include "TimelineKit/ClipModel.h"

#include "TimelineKit/ExactSpeed.h"

namespace TimelineKit {
namespace {

// Times derived from seconds land on the 1/600-second grid used throughout the timeline.
constexpr std::int32_t timeGrid = 600;

}  // namespace

std::shared_ptr<ClipModel> ClipModel::create(Uuid id, Uuid sourceAssetID, Uuid trackID, Rational startTime,
                                             Rational sourceIn, Rational sourceOut) {
    return std::make_shared<ClipModel>(CreationToken{}, id, sourceAssetID, trackID, startTime, sourceIn, sourceOut);
}

std::shared_ptr<ClipModel> ClipModel::create(const Snapshot& snapshot, Uuid trackID) {
    auto clip =
        create(snapshot.id, snapshot.sourceAssetID, trackID, snapshot.startTime, snapshot.sourceIn, snapshot.sourceOut);
    // Written straight to the fields rather than through the setters, so building a clip announces
    // nothing.
    clip->speed_ = snapshot.speed;
    clip->isEnabled_ = snapshot.isEnabled;
    clip->speedRamp_ = snapshot.speedRamp;
    return clip;
}

ClipModel::ClipModel(CreationToken, Uuid id, Uuid sourceAssetID, Uuid trackID, Rational startTime, Rational sourceIn,
                     Rational sourceOut)
    : id_(id),
      sourceAssetID_(sourceAssetID),
      trackID_(trackID),
      startTime_(startTime),
      sourceIn_(sourceIn),
      sourceOut_(sourceOut) {}

// Reads the start through startTime(), since startTime_ alone may lag behind the shift the clip
// follows.
ClipModel::Snapshot ClipModel::snapshot() const {
    return Snapshot{id_, sourceAssetID_, startTime(), sourceIn_, sourceOut_, speed_, isEnabled_, speedRamp_};
}

void ClipModel::setTrackID(Uuid value) { write(trackID_, value, Property::trackID); }
void ClipModel::setStartTime(Rational value) {
    startTime();  // the value written replaces the start as the shift left it
    write(startTime_, value, Property::startTime);
}
void ClipModel::setSourceIn(Rational value) { write(sourceIn_, value, Property::sourceIn); }
void ClipModel::setSourceOut(Rational value) { write(sourceOut_, value, Property::sourceOut); }
void ClipModel::setSpeed(double value) { write(speed_, value, Property::speed); }
void ClipModel::setEnabled(bool value) { write(isEnabled_, value, Property::isEnabled); }
void ClipModel::setSpeedRamp(std::optional<CoreMediaPlus::TimeRemapCurve> value) {
    write(speedRamp_, std::move(value), Property::speedRamp);
}

Rational ClipModel::outputDuration() const {
    if (speedRamp_) {
        // A ramp that reports no duration falls through to the plain duration below.
        if (const auto seconds = speedRamp_->outputDuration()) return Rational::fromSeconds(*seconds, timeGrid);
    }
    return duration();
}

Rational ClipModel::sourceTime(const Rational& atOutputOffset) const {
    const double offsetSeconds = atOutputOffset.seconds();  // 0 for the invalid offset
    const double sourceSeconds = speedRamp_ ? speedRamp_->sourceTime(offsetSeconds) : offsetSeconds * speed_;
    return sourceIn_ + Rational::fromSeconds(sourceSeconds, timeGrid);
}

Rational ClipModel::sourceOffset(const Rational& timelineOffset) const {
    // Tested first because seconds() reads an invalid offset as 0, which would otherwise come out
    // of the ramp as a valid-looking time.
    if (!timelineOffset.isValid()) return Rational::invalid();
    if (speedRamp_) return Rational::fromSeconds(speedRamp_->sourceTime(timelineOffset.seconds()), timeGrid);
    const auto speed = exactSpeed(speed_);
    return speed ? timelineOffset * *speed : Rational::invalid();
}

CoreMediaPlus::TimeRange ClipModel::usedSourceRange() const {
    // With sourceIn 5, sourceOut 13 and speed 2, the range starts at 5 and lasts 16, so it runs
    // past sourceOut.
    return CoreMediaPlus::TimeRange(sourceIn_, sourceOffset(duration()));
}

}  // namespace TimelineKit
