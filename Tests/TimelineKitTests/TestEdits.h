#pragma once
// Small edits for the tests, built the way the timeline's request operations are: steps that hold the
// timeline weakly and fail (changing nothing) when it or their clip is gone.

#include "TimelineKit/TimelineModel.h"

#include <memory>

namespace TimelineKitTesting {

using TimelineKit::Rational;
using TimelineKit::Uuid;

/// Stores a new enabled clip of `length` at `start` (source range [0, length)) straight into the store.
std::shared_ptr<TimelineKit::ClipModel> addTestClip(TimelineKit::TimelineModel& timeline, const Uuid& trackID,
                                                    Rational start, Rational length);

TimelineKit::UndoOperation setStartStep(const std::shared_ptr<TimelineKit::TimelineModel>& timeline, Uuid clipID,
                                        Rational start);
TimelineKit::UndoOperation removeStep(const std::shared_ptr<TimelineKit::TimelineModel>& timeline, Uuid clipID);
TimelineKit::UndoOperation restoreStep(const std::shared_ptr<TimelineKit::TimelineModel>& timeline,
                                       TimelineKit::ClipModel::Snapshot snapshot, Uuid trackID);

/// A request operation for the tests: moves the clip to `start` with one undo step "Move Clip",
/// recomputes the duration and publishes ClipMoved. False, with no change or event, for an unknown clip.
bool requestMoveStart(const std::shared_ptr<TimelineKit::TimelineModel>& timeline, Uuid clipID, Rational start);

}  // namespace TimelineKitTesting
