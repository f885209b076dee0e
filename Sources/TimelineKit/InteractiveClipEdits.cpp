// For the timeline panel's gestures: where a trim stops (its limits), whether a move would lay a clip over another,
// and enabling or disabling a clip as an undoable step.

#include "TimelineKit/ExactSpeed.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/EditSteps.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/TrimLimits.h"

#include <algorithm>

namespace TimelineKit {

using CoreMediaPlus::TrimEdge;

// Gathers the limits on the dragged edge, then clamps `to` against them, with the minimum length
// applied last so that it wins when limits conflict. Nothing is changed here. An unknown clip, an
// invalid time or a minimum length of zero or less gives no target.
std::optional<Rational> clampedTrimTarget(const TimelineModel& model, const Uuid& clipID, TrimEdge edge,
                                          const Rational& to, const TrimLimits& limits) {
    const auto clip = model.clip(clipID);
    if (!clip || !to.isValid() || !limits.minimumLength.isValid() || limits.minimumLength <= Rational::zero())
        return std::nullopt;
    const Rational start = clip->startTime();
    const Rational end = clip->endTime();
    if (!start.isValid() || !end.isValid()) return std::nullopt;
    const auto neighbours = model.clipsOnTrack(clip->trackID());
    Rational target = to;
    if (edge == TrimEdge::trailing) {
        std::optional<Rational> upper;
        const auto lower = [&](const Rational& limit) { upper = upper ? std::min(*upper, limit) : limit; };
        for (const auto& other : neighbours) {
            if (other->id() != clipID && start < other->startTime()) lower(other->startTime());
        }
        if (limits.sourceLength && limits.sourceLength->isValid()) {
            const auto speed = exactSpeed(clip->speed());
            // Dividing by a zero or negative speed would give no usable length, so such a clip
            // gets no limit from its source.
            if (speed && *speed > Rational::zero()) {
                // The source left after sourceIn, turned into timeline time by the speed. With a
                // source of 12, sourceIn 2 and speed 2 this is (12 - 2) / 2 = 5, so a clip
                // starting at 10 can end at 15 at the latest.
                const Rational longest = (*limits.sourceLength - clip->sourceIn()) / *speed;
                if (longest.isValid()) lower(start + longest);
            }
        }
        // An invalid limit, such as the start of a neighbour without a valid time, is not applied.
        if (upper && upper->isValid() && target > *upper) target = *upper;
        const Rational shortest = start + limits.minimumLength;
        if (target < shortest) target = shortest;
    } else {
        Rational lower = start - clip->sourceIn();  // sourceIn stays at or after the source's start
        for (const auto& other : neighbours) {
            if (other->id() != clipID && other->startTime() < start && lower < other->endTime())
                lower = other->endTime();
        }
        if (lower.isValid() && target < lower) target = lower;
        const Rational latest = end - limits.minimumLength;
        if (target > latest) target = latest;
    }
    // The sums above can leave the range of Rational even for valid input; such a result is not
    // handed out.
    return target.isValid() ? std::optional<Rational>(target) : std::nullopt;
}

namespace {

/// What lies in the way of the clip moved to `at` on the track: the first other clip there by start that it
/// would overlap, or why it cannot be placed at all.
struct MoveOverlap {
    // `no` alone does not mean the place is free: `other` must be null as well.
    enum class Unplaceable { no, unknownClip, invalidTime };
    Unplaceable unplaceable = Unplaceable::no;
    std::shared_ptr<ClipModel> other;
};

MoveOverlap findMoveOverlap(const TimelineModel& model, const Uuid& clipID, const Uuid& toTrackID, const Rational& at) {
    const auto moved = model.clip(clipID);
    if (!moved) return {MoveOverlap::Unplaceable::unknownClip, nullptr};
    const Rational end = at + moved->duration();
    // The end is checked too, since a valid `at` plus the duration can still be out of range.
    if (!at.isValid() || !end.isValid()) return {MoveOverlap::Unplaceable::invalidTime, nullptr};
    for (const auto& other : model.clipsOnTrack(toTrackID)) {
        // Spans are half-open, so clips that merely touch do not collide: a clip of length 4 moved
        // to 6 ends at 10, and a neighbour starting at 10 passes because 10 < 10 is false. The
        // clip skips itself, so it may shift within its own old span.
        if (other->id() != clipID && other->startTime() < end && at < other->endTime())
            return {MoveOverlap::Unplaceable::no, other};
    }
    return {};
}

}  // namespace

// A clip that cannot be placed at all also gives true, so false means the track was searched and
// found free.
bool moveWouldOverlap(const TimelineModel& model, const Uuid& clipID, const Uuid& toTrackID, const Rational& at) {
    const auto found = findMoveOverlap(model, clipID, toTrackID, at);
    return found.other || found.unplaceable != MoveOverlap::Unplaceable::no;
}

EditOutcome moveOverlapRefusal(const TimelineModel& model, const Uuid& clipID, const Uuid& toTrackID,
                               const Rational& at) {
    const auto found = findMoveOverlap(model, clipID, toTrackID, at);
    switch (found.unplaceable) {
    case MoveOverlap::Unplaceable::unknownClip:
        return RefusalReasons::clipNotFound(clipID);
    case MoveOverlap::Unplaceable::invalidTime:
        return RefusalReasons::timeOutOfRange();
    case MoveOverlap::Unplaceable::no:
        break;
    }
    if (found.other) return RefusalReasons::wouldOverlap(model, toTrackID, *found.other, at);
    return {};
}

EditOutcome TimelineModel::requestSetClipEnabled(const Uuid& clipID, bool enabled) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    // Refusing the state the clip already has keeps a step without effect out of the undo history.
    // It also makes `!enabled` the former state, which the undo step below relies on.
    if (target->isEnabled() == enabled)
        return EditOutcome::notPossible(enabled ? "The clip is enabled already" : "The clip is disabled already");
    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(clipStep(weak, clipID,
                       [enabled](ClipModel& c) {
                           c.setEnabled(enabled);
                           return true;
                       }),
              clipStep(weak, clipID, [enabled](ClipModel& c) {
                  c.setEnabled(!enabled);
                  return true;
              }));
    return commitEdit(std::move(steps.redo), std::move(steps.undo), enabled ? "Enable Clip" : "Disable Clip");
}

}  // namespace TimelineKit
