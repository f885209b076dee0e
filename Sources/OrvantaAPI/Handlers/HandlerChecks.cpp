/*
 * Turns failed preconditions and refused timeline edits into CommandError exceptions, so that a
 * handler states a check as one call and carries on only when it holds. Mistakes in the request
 * itself, such as a bad time or an unknown id, become validationFailed, while edits the model
 * could not carry out become executionFailed.
 */
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"

#include <algorithm>
#include <string>

#include "CommandBus/CommandError.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

void throwTimelineTooLong() { throw CommandBus::CommandError::validationFailed(std::string(timelineTooLongMessage)); }

void throwRefusal(const TimelineKit::EditOutcome& refusal) {
    switch (refusal.kind()) {
    case TimelineKit::RefusalKind::beyondDurationLimit:
        // Does not return, so control cannot run on into the cases below and replace the fixed
        // message with the model's own reason.
        throwTimelineTooLong();
    case TimelineKit::RefusalKind::notFound:
    case TimelineKit::RefusalKind::idInUse:
        throw CommandBus::CommandError::validationFailed(refusal.reason());
    case TimelineKit::RefusalKind::notPossible:
    case TimelineKit::RefusalKind::nothingToStep:
        break;
    }
    // Reached through the breaks above and by a kind the switch does not list, which keeps the
    // [[noreturn]] promise for every value.
    throw CommandBus::CommandError::executionFailed(refusal.reason());
}

void requireRule(const std::optional<std::string>& refusal) {
    if (refusal) throw CommandBus::CommandError::validationFailed(*refusal);
}

bool holdsNoClip(const TimelineKit::TimelineModel& timeline) { return timeline.allClips().empty(); }

void requireRepresentableTime(const CoreMediaPlus::Rational& time, std::string_view what) {
    requireRule(timeRefusal(time, what));
}

bool hasMediaTrack(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID) {
    return timeline.findMediaTrack(trackID) != nullptr;
}

void requireMediaTrack(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID) {
    if (!hasMediaTrack(timeline, trackID))
        throw CommandBus::CommandError::validationFailed("Track not found: " + trackID.string());
}

void requireClip(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& clipID) {
    if (!timeline.clip(clipID)) throw CommandBus::CommandError::validationFailed("Clip not found: " + clipID.string());
}

void requireSourceRange(const CoreMediaPlus::Rational& sourceIn, const CoreMediaPlus::Rational& sourceOut) {
    requireRepresentableTime(sourceIn, "sourceIn");
    requireRepresentableTime(sourceOut, "sourceOut");
}

void requireKnownAsset(const TimelineKit::TimelineModel& timeline, const ImportedAssetCheck& imported,
                       const Platform::Core::Uuid& assetID) {
    // The empty check must come first: calling an empty std::function would throw
    // std::bad_function_call instead of accepting the asset.
    if (!imported || imported(assetID) || timeline.compoundClips().contains(assetID) ||
        timeline.multicamClips().contains(assetID))
        return;
    const auto plays = [&](const auto& entry) { return entry.second->sourceAssetID() == assetID; };
    // Scans clip by clip, so it runs only after the direct lookups have failed.
    if (std::ranges::any_of(timeline.allClips(), plays)) return;
    throw CommandBus::CommandError::validationFailed("Asset not found: " + assetID.string());
}

}  // namespace OrvantaAPI
