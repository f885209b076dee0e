// Speed change and speed ramp of one clip.

#include "TimelineKit/ExactSpeed.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/ModelStep.h"
#include "TimelineKit/SpeedChangeEdit.h"
#include "TimelineKit/SpeedScaling.h"
#include "TimelineKit/TimelineModel.h"

#include <cmath>

namespace TimelineKit {

bool commitSpeedChange(TimelineModel& timeline, const Uuid& clipID, double newSpeed, const Rational& newSourceOut) {
    const auto target = timeline.clip(clipID);
    if (!target) return false;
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
    if (!timeline.commitEdit(std::move(redo), std::move(undo), "Speed Change")) return false;
    timeline.recalculateDuration();
    timeline.events().send({TimelineEvent::ClipResized{clipID}});
    return true;
}

bool TimelineModel::requestSpeedChange(const Uuid& clipID, double newSpeed) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    // Slower than the slowest exact speed, a clip would play nothing of its source.
    if (!target || !std::isfinite(newSpeed) || !(newSpeed >= minimumSpeed)) return false;

    // The same speed again keeps the length exactly, even one that is off the 1/600-second grid.
    Rational newSourceOut = target->sourceOut();
    if (newSpeed != target->speed()) {
        const Rational length = target->duration();
        const auto newLength = rescaledLength(length, target->speed(), newSpeed);
        // A clip that would shrink to nothing is refused like a length that does not fit.
        if (!newLength || (*newLength == Rational::zero() && length != Rational::zero())) return false;
        newSourceOut = target->sourceIn() + *newLength;
        if (!newSourceOut.isValid()) return false;
    }
    return commitSpeedChange(*this, clipID, newSpeed, newSourceOut);
}

bool TimelineModel::requestSetSpeedRamp(const Uuid& clipID, std::optional<CoreMediaPlus::TimeRemapCurve> curve) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return false;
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
    if (!commitEdit(std::move(redo), std::move(undo), "Speed Ramp")) return false;
    recalculateDuration();
    events_.send({TimelineEvent::ClipResized{clipID}});
    return true;
}

}  // namespace TimelineKit
