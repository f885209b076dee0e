// Multicam clips: creating one with its placeholder, switching angles, and the queries that tell a
// multicam's placeholder from other clips.

#include "TimelineKit/EditSteps.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/TimelineModel.h"

namespace TimelineKit {
namespace {

/// A step on the multicam model that the angle switches refer to without keeping it alive: once the
/// model is gone there is nothing left to switch, and the step succeeds doing nothing.
template <class Edit>
UndoOperation multicamStep(const std::weak_ptr<MulticamClipModel>& model, Edit edit) {
    return [model, edit = std::move(edit)] {
        if (const auto live = model.lock()) edit(*live);
        return true;
    };
}

}  // namespace

EditOutcomeWith<Uuid> TimelineModel::requestCreateMulticamClip(const std::vector<MulticamAngle>& angles,
                                                               const Uuid& trackID, const Rational& at,
                                                               const Rational& duration) {
    assertOnMainExecutor();
    if (angles.empty()) return EditOutcome::notPossible("A multicam clip needs at least one angle");
    if (!duration.isValid() || !allValid(at, at + duration)) return RefusalReasons::timeOutOfRange();
    if (!(Rational::zero() < duration))
        return EditOutcome::notPossible("A multicam clip must last longer than zero, not " + timecodeOf(duration));
    const auto multicam = MulticamClipModel::create(Uuid::random(), "Multicam", angles, 0);
    const auto placeholder = ClipModel::create(Uuid::random(), multicam->id(), trackID, at, Rational::zero(), duration);

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(modelStep(weak,
                        [placeholder = placeholder->snapshot(), trackID, multicam](TimelineModel& model) {
                            model.performClipRestore(placeholder, trackID);
                            auto table = model.multicamClips();
                            table[multicam->id()] = multicam;
                            model.setMulticamClips(std::move(table));
                            return true;
                        }),
              modelStep(weak, [placeholderID = placeholder->id(), multicamID = multicam->id()](TimelineModel& model) {
                  model.takeClip(placeholderID);
                  auto table = model.multicamClips();
                  table.erase(multicamID);
                  model.setMulticamClips(std::move(table));
                  return true;
              }));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Create Multicam Clip"); !outcome)
        return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipAdded{placeholder->id(), trackID}});
    return multicam->id();
}

EditOutcome TimelineModel::requestSwitchAngle(const Uuid& clipID, std::int64_t angleIndex,
                                              const std::optional<Rational>& at) {
    assertOnMainExecutor();
    const auto multicam = multicamModel(clipID);
    if (!multicam) {
        if (!clip(clipID)) return RefusalReasons::clipNotFound(clipID);
        return EditOutcome::notPossible("The clip is not a multicam clip: " + clipID.string());
    }
    if (angleIndex < 0 || angleIndex >= std::ssize(multicam->angles()))
        return EditOutcome::notPossible("The multicam clip has no angle " + std::to_string(angleIndex) + " (it has " +
                                        std::to_string(multicam->angles().size()) + ")");
    if (at && !at->isValid()) return RefusalReasons::timeOutOfRange();

    const std::weak_ptr<MulticamClipModel> weak = multicam;
    StepPair steps;
    if (at) {
        // Undo puts back the whole list, so a switch this one replaced at the same time comes back too.
        steps.add(multicamStep(weak, [time = *at, angleIndex](MulticamClipModel& m) { m.addSwitch(time, angleIndex); }),
                  multicamStep(weak, [before = multicam->angleSwitches()](MulticamClipModel& m) {
                      m.setAngleSwitches(before);
                  }));
    } else {
        steps.add(multicamStep(weak, [angleIndex](MulticamClipModel& m) { m.setActiveAngleIndex(angleIndex); }),
                  multicamStep(weak, [before = multicam->activeAngleIndex()](MulticamClipModel& m) {
                      m.setActiveAngleIndex(before);
                  }));
    }
    return commitEdit(std::move(steps.redo), std::move(steps.undo), "Switch Angle");
}

bool TimelineModel::isMulticamClip(const Uuid& clipID) const { return multicamModel(clipID) != nullptr; }

std::shared_ptr<MulticamClipModel> TimelineModel::multicamModel(const Uuid& clipID) const {
    const auto found = clip(clipID);
    if (!found) return nullptr;
    const auto multicam = multicamClips_.find(found->sourceAssetID());
    return multicam == multicamClips_.end() ? nullptr : multicam->second;
}

}  // namespace TimelineKit
