// Roll, slip and slide: trims of clips against each other that move nothing else on the timeline.
// Each step works from the values the clips have when it runs, so a redo re-applies the same edit
// point or offset; the undo puts back the values remembered at request time.
//
// Roll and slide trim edges, and a trim may not leave a clip of zero or negative length or a sourceIn
// before the start of its source (TrimRules.h): the left clip's length and the right clip's source
// range are tested. A slip trims nothing; it may take the source range anywhere.

#include "TimelineKit/MainThread.h"
#include "TimelineKit/ModelStep.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/TrimRules.h"

namespace TimelineKit {

bool TimelineModel::requestRollTrim(const Uuid& leftClipID, const Uuid& rightClipID, const Rational& to) {
    assertOnMainExecutor();
    const auto left = clip(leftClipID);
    const auto right = clip(rightClipID);
    if (!left || !right) return false;
    const Rational leftOut = left->sourceOut();
    const Rational rightStart = right->startTime();
    const Rational rightIn = right->sourceIn();

    const auto weak = weak_from_this();
    OperationChain redo, undo;
    appendOperation(redo, modelStep(weak, [leftClipID, rightClipID, to](TimelineModel& model) {
                        const auto l = model.clip(leftClipID);
                        const auto r = model.clip(rightClipID);
                        if (!l || !r) return false;
                        // Both read before either is written, so one clip named twice rolls consistently.
                        const Rational newLeftOut = l->sourceOut() + (to - l->endTime());
                        const Rational newRightIn = r->sourceIn() + (to - r->startTime());
                        if (!allValid(newLeftOut, newRightIn, to)) return false;
                        if (!(l->sourceIn() < newLeftOut) || !isPlayableSourceRange(newRightIn, r->sourceOut()))
                            return false;
                        l->setSourceOut(newLeftOut);
                        r->setSourceIn(newRightIn);
                        r->setStartTime(to);
                        return true;
                    }));
    prependOperation(undo, modelStep(weak, [=](TimelineModel& model) {
                         const auto l = model.clip(leftClipID);
                         const auto r = model.clip(rightClipID);
                         if (!l || !r) return false;
                         l->setSourceOut(leftOut);
                         r->setStartTime(rightStart);
                         r->setSourceIn(rightIn);
                         return true;
                     }));
    if (!commitEdit(std::move(redo), std::move(undo), "Roll Trim")) return false;
    // Rolling clips that do not touch can move the latest end.
    recalculateDuration();
    events_.send({TimelineEvent::ClipResized{leftClipID}});
    events_.send({TimelineEvent::ClipResized{rightClipID}});
    return true;
}

bool TimelineModel::requestSlip(const Uuid& clipID, const Rational& by) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return false;
    const Rational in = target->sourceIn();
    const Rational out = target->sourceOut();

    const auto weak = weak_from_this();
    OperationChain redo, undo;
    appendOperation(redo, clipStep(weak, clipID, [by](ClipModel& c) {
                        const Rational newIn = c.sourceIn() + by;
                        const Rational newOut = c.sourceOut() + by;
                        if (!allValid(newIn, newOut)) return false;
                        c.setSourceIn(newIn);
                        c.setSourceOut(newOut);
                        return true;
                    }));
    prependOperation(undo, clipStep(weak, clipID, [in, out](ClipModel& c) {
                         c.setSourceIn(in);
                         c.setSourceOut(out);
                         return true;
                     }));
    if (!commitEdit(std::move(redo), std::move(undo), "Slip")) return false;
    events_.send({TimelineEvent::ClipResized{clipID}});
    return true;
}

namespace {

/// What a slide's undo puts back of a neighbour; absent fields were not remembered.
struct NeighbourValues {
    std::optional<Rational> sourceOut;
    std::optional<Rational> startTime;
    std::optional<Rational> sourceIn;
};

}  // namespace

bool TimelineModel::requestSlide(const Uuid& clipID, const Rational& by, const std::optional<Uuid>& leftNeighborID,
                                 const std::optional<Uuid>& rightNeighborID) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return false;
    const Rational start = target->startTime();
    NeighbourValues leftBefore, rightBefore;
    if (const auto left = leftNeighborID ? clip(*leftNeighborID) : nullptr) leftBefore.sourceOut = left->sourceOut();
    if (const auto right = rightNeighborID ? clip(*rightNeighborID) : nullptr) {
        rightBefore.startTime = right->startTime();
        rightBefore.sourceIn = right->sourceIn();
    }

    const auto weak = weak_from_this();
    OperationChain redo, undo;
    appendOperation(redo, modelStep(weak, [=](TimelineModel& model) {
                        const auto c = model.clip(clipID);
                        if (!c) return false;
                        const auto left = leftNeighborID ? model.clip(*leftNeighborID) : nullptr;
                        const auto right = rightNeighborID ? model.clip(*rightNeighborID) : nullptr;
                        // Every new value first, in the order they are written (a right neighbour that is
                        // the clip itself moves twice), so a value out of range leaves everything as it was.
                        const Rational newStart = c->startTime() + by;
                        const Rational newLeftOut = left ? left->sourceOut() + by : Rational::zero();
                        const Rational newRightIn = right ? right->sourceIn() + by : Rational::zero();
                        const Rational newRightStart =
                            right ? (right == c ? newStart : right->startTime()) + by : Rational::zero();
                        if (!allValid(newStart, newLeftOut, newRightIn, newRightStart)) return false;
                        if (left && !(left->sourceIn() < newLeftOut)) return false;
                        if (right && !isPlayableSourceRange(newRightIn, right->sourceOut())) return false;
                        c->setStartTime(newStart);
                        if (left) left->setSourceOut(newLeftOut);
                        if (right) {
                            right->setSourceIn(newRightIn);
                            right->setStartTime(newRightStart);
                        }
                        return true;
                    }));
    prependOperation(undo, modelStep(weak, [=](TimelineModel& model) {
                         const auto c = model.clip(clipID);
                         if (!c) return false;
                         c->setStartTime(start);
                         const auto left = leftNeighborID ? model.clip(*leftNeighborID) : nullptr;
                         if (left && leftBefore.sourceOut) left->setSourceOut(*leftBefore.sourceOut);
                         if (const auto right = rightNeighborID ? model.clip(*rightNeighborID) : nullptr) {
                             if (rightBefore.startTime) right->setStartTime(*rightBefore.startTime);
                             if (rightBefore.sourceIn) right->setSourceIn(*rightBefore.sourceIn);
                         }
                         return true;
                     }));
    if (!commitEdit(std::move(redo), std::move(undo), "Slide")) return false;
    // A slide without a right neighbour can move the latest end.
    recalculateDuration();
    events_.send({TimelineEvent::ClipMoved{clipID, target->trackID(), target->startTime()}});
    return true;
}

}  // namespace TimelineKit
