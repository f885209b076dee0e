#include "TimelineKit/RangeClearing.h"

#include "CoreMediaPlus/Overloaded.h"

namespace TimelineKit {

void addRemovalSteps(const EditSteps::Timeline& timeline, const std::vector<OverwriteRemoval>& removals,
                     const Rational& relocateBy, StepPair& steps) {
    using namespace EditSteps;
    for (const auto& removal : removals) {
        std::visit(CoreMediaPlus::Overloaded{
                       [&](const OverwriteRemoval::FullRemoval& r) {
                           steps.add(remove(timeline, r.snapshot.id), restore(timeline, r.snapshot, r.trackID));
                       },
                       [&](const OverwriteRemoval::TrimLeading& r) {
                           steps.add(
                               setTiming(timeline, r.clipID, r.newStart + relocateBy, r.newSourceIn, r.newSourceOut),
                               setTiming(timeline, r.clipID, r.oldStart, r.oldSourceIn, r.oldSourceOut));
                       },
                       [&](const OverwriteRemoval::TrimTrailing& r) {
                           steps.add(setSourceOut(timeline, r.clipID, r.newSourceOut),
                                     setSourceOut(timeline, r.clipID, r.oldSourceOut));
                       },
                       [&](const OverwriteRemoval::SplitMiddle& r) {
                           auto rightPart = r.rightPart;
                           rightPart.startTime = rightPart.startTime + relocateBy;
                           steps.add(setSourceOut(timeline, r.clipID, r.leftSourceOut),
                                     setSourceOut(timeline, r.clipID, r.snapshot.sourceOut));
                           steps.add(restore(timeline, rightPart, r.trackID), remove(timeline, rightPart.id));
                       },
                   },
                   removal.action);
    }
}

bool addSpanClosingSteps(TimelineModel& model, const Uuid& trackID, const Rational& spanStart, const Rational& spanEnd,
                         StepPair& steps) {
    const auto removals =
        model.captureOverwriteRemovals(CoreMediaPlus::TimeRange::fromStartEnd(spanStart, spanEnd), trackID);
    if (!removals) return false;
    addRemovalSteps(model.weak_from_this(), *removals, spanStart - spanEnd, steps);
    return true;
}

}  // namespace TimelineKit
