// Speed change and speed ramp of one clip.

#include "TimelineKit/ExactSpeed.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/ModelStep.h"
#include "TimelineKit/SpeedChangeEdit.h"
#include "TimelineKit/SpeedScaling.h"
#include "TimelineKit/TimelineModel.h"

#include <cmath>

namespace TimelineKit {

// Both steps hold the clip's id and plain values rather than the clip object, so each run looks
// the clip up again. Speed and sourceOut are set together in one step, and a single undo brings
// back both.
EditOutcome commitSpeedChange(TimelineModel& timeline, const Uuid& clipID, double newSpeed,
                              const Rational& newSourceOut) {
    const auto target = timeline.clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    // The old values are copied before the commit, because the redo step overwrites them and undo
    // has no other source for them.
    const double oldSpeed = target->speed();
    const Rational oldSourceOut = target->sourceOut();

    const auto weak = timeline.weak_from_this();
    OperationChain redo, undo;
    appendOperation(redo, clipStep(weak, clipID, [newSpeed, newSourceOut](ClipModel& c) {
                        c.setSpeed(newSpeed);
                        c.setSourceOut(newSourceOut);
                        return true;
                    }));
    prependOperation(undo, clipStep(weak, clipID, [oldSpeed, oldSourceOut](ClipModel& c) {
                         c.setSpeed(oldSpeed);
                         c.setSourceOut(oldSourceOut);
                         return true;
                     }));
    // A refused commit returns here, ahead of the duration update and the event, so listeners hear
    // only of a change that was made.
    if (auto outcome = timeline.commitEdit(std::move(redo), std::move(undo), "Speed Change"); !outcome) return outcome;
    timeline.recalculateDuration();
    timeline.events().send({TimelineEvent::ClipResized{clipID}});
    return {};
}

EditOutcome TimelineModel::requestSpeedChange(const Uuid& clipID, double newSpeed) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    // Slower than the slowest exact speed, a clip would play nothing of its source.
    if (!std::isfinite(newSpeed) || !(newSpeed >= minimumSpeed)) return RefusalReasons::unplayableSpeed(newSpeed);

    // The same speed again keeps the length exactly, even one that is off the 1/600-second grid.
    Rational newSourceOut = target->sourceOut();
    // For example, 10 seconds at speed 1 changed to speed 3 gives 2000/600, that is 10/3 seconds;
    // with sourceIn at 2 the new sourceOut is 16/3.
    if (newSpeed != target->speed()) {
        const Rational length = target->duration();
        const auto newLength = rescaledLength(length, target->speed(), newSpeed);
        // A clip that would shrink to nothing is refused like a length that does not fit.
        if (!newLength) return RefusalReasons::timeOutOfRange();
        // One tick (1/600 second) at speed 1 rounds to zero at speed 4 and is refused, while at
        // speed 2 the half tick rounds up and the clip keeps one tick. A clip whose length is
        // already zero passes.
        if (*newLength == Rational::zero() && length != Rational::zero()) return RefusalReasons::trimToNothing();
        newSourceOut = target->sourceIn() + *newLength;
        // The new length can fit while its sum with sourceIn does not, so the sum needs its own
        // check.
        if (!newSourceOut.isValid()) return RefusalReasons::timeOutOfRange();
    }
    return commitSpeedChange(*this, clipID, newSpeed, newSourceOut);
}

// Only the ramp is replaced: the constant speed and sourceOut stay as they are. An empty `curve`
// is passed on like any other value, and undo puts back whatever was there before, including no
// ramp.
EditOutcome TimelineModel::requestSetSpeedRamp(const Uuid& clipID, std::optional<CoreMediaPlus::TimeRemapCurve> curve) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    auto oldCurve = target->speedRamp();

    const auto weak = weak_from_this();
    OperationChain redo, undo;
    appendOperation(redo, clipStep(weak, clipID, [curve = std::move(curve)](ClipModel& c) {
                        c.setSpeedRamp(curve);
                        return true;
                    }));
    prependOperation(undo, clipStep(weak, clipID, [oldCurve = std::move(oldCurve)](ClipModel& c) {
                         c.setSpeedRamp(oldCurve);
                         return true;
                     }));
    // As with the constant speed, the duration and the event follow only a commit that succeeded.
    if (auto outcome = commitEdit(std::move(redo), std::move(undo), "Speed Ramp"); !outcome) return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipResized{clipID}});
    return {};
}

}  // namespace TimelineKit
