// Roll, slip and slide: trims of clips against each other that move nothing else on the timeline.
// Before and after; the letters under a clip show the stretch of its source it plays:
//
//   roll A|B to t      [ A  ][  B ]       ->  [ A    ][ B ]       (A's tail and B's head move together)
//                       aaaa  bbbb             aaaaaa  bb
//   slip B by d        [ A ][ B ][ C ]    ->  [ A ][ B ][ C ]     (B stays; it plays a later stretch)
//                            1234                  3456
//   slide B by d       [ A ][ B ][ C ]    ->  [ A   ][ B ][ C]    (B moves with its source; A's tail and
//                                                                  C's head follow)
// Each step works from the values the clips have when it runs, so a redo re-applies the same edit
// point or offset; the undo puts back the values remembered at request time.
//
// Roll and slide trim edges, and a trim may not leave a clip of zero or negative length or a sourceIn
// before the start of its source (TrimRules.h): the left clip's length and the right clip's source
// range are tested. A slip trims nothing; it may take the source range anywhere.

#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/ModelStep.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/TrimRules.h"

namespace TimelineKit {

namespace {

/// Why rolling the edit point between the clips to `to` is refused now; done when it would go through. The
/// same tests as the roll's step, which makes them again whenever it runs.
EditOutcome rollRefusal(const ClipModel& left, const ClipModel& right, const Rational& to) {
    const Rational newLeftOut = left.sourceOut() + (to - left.endTime());
    const Rational newRightIn = right.sourceIn() + (to - right.startTime());
    if (!allValid(newLeftOut, newRightIn, to)) return RefusalReasons::timeOutOfRange();
    if (!(left.sourceIn() < newLeftOut)) return RefusalReasons::trimToNothing("the left clip");
    if (!isPlayableSourceRange(newRightIn, right.sourceOut()))
        return trimRefusal(newRightIn, right.sourceOut(), "the right clip");
    return {};
}

/// Why sliding the clip by `by` is refused now; done when it would go through. The same tests as the slide's
/// step, which makes them again whenever it runs.
EditOutcome slideRefusal(const ClipModel& c, const ClipModel* left, const ClipModel* right, const Rational& by) {
    const Rational newStart = c.startTime() + by;
    const Rational newLeftOut = left ? left->sourceOut() + by : Rational::zero();
    const Rational newRightIn = right ? right->sourceIn() + by : Rational::zero();
    const Rational newRightStart = right ? (right == &c ? newStart : right->startTime()) + by : Rational::zero();
    if (!allValid(newStart, newLeftOut, newRightIn, newRightStart)) return RefusalReasons::timeOutOfRange();
    if (left && !(left->sourceIn() < newLeftOut)) return RefusalReasons::trimToNothing("the left neighbour");
    if (right && !isPlayableSourceRange(newRightIn, right->sourceOut()))
        return trimRefusal(newRightIn, right->sourceOut(), "the right neighbour");
    return {};
}

}  // namespace

EditOutcome TimelineModel::requestRollTrim(const Uuid& leftClipID, const Uuid& rightClipID, const Rational& to) {
    assertOnMainExecutor();
    const auto left = clip(leftClipID);
    const auto right = clip(rightClipID);
    if (!left) return RefusalReasons::clipNotFound(leftClipID);
    if (!right) return RefusalReasons::clipNotFound(rightClipID);
    if (auto refusal = rollRefusal(*left, *right, to); !refusal) return refusal;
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
    if (auto outcome = commitEdit(std::move(redo), std::move(undo), "Roll Trim"); !outcome) return outcome;
    // Rolling clips that do not touch can move the latest end.
    recalculateDuration();
    events_.send({TimelineEvent::ClipResized{leftClipID}});
    events_.send({TimelineEvent::ClipResized{rightClipID}});
    return {};
}

EditOutcome TimelineModel::requestSlip(const Uuid& clipID, const Rational& by) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    const Rational in = target->sourceIn();
    const Rational out = target->sourceOut();
    if (!allValid(in + by, out + by)) return RefusalReasons::timeOutOfRange();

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
    if (auto outcome = commitEdit(std::move(redo), std::move(undo), "Slip"); !outcome) return outcome;
    events_.send({TimelineEvent::ClipResized{clipID}});
    return {};
}

namespace {

/// What a slide's undo puts back of a neighbour; absent fields were not remembered.
struct NeighbourValues {
    std::optional<Rational> sourceOut;
    std::optional<Rational> startTime;
    std::optional<Rational> sourceIn;
};

}  // namespace

EditOutcome TimelineModel::requestSlide(const Uuid& clipID, const Rational& by,
                                        const std::optional<Uuid>& leftNeighborID,
                                        const std::optional<Uuid>& rightNeighborID) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    const Rational start = target->startTime();
    NeighbourValues leftBefore, rightBefore;
    const auto leftNow = leftNeighborID ? clip(*leftNeighborID) : nullptr;
    const auto rightNow = rightNeighborID ? clip(*rightNeighborID) : nullptr;
    if (leftNow) leftBefore.sourceOut = leftNow->sourceOut();
    if (rightNow) {
        rightBefore.startTime = rightNow->startTime();
        rightBefore.sourceIn = rightNow->sourceIn();
    }
    if (auto refusal = slideRefusal(*target, leftNow.get(), rightNow.get(), by); !refusal) return refusal;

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
    if (auto outcome = commitEdit(std::move(redo), std::move(undo), "Slide"); !outcome) return outcome;
    // A slide without a right neighbour can move the latest end.
    recalculateDuration();
    events_.send({TimelineEvent::ClipMoved{clipID, target->trackID(), target->startTime()}});
    return {};
}

}  // namespace TimelineKit
