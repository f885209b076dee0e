#pragma once
// Shared part of the handlers that act on the engine's timeline model: the model they edit, which media the
// engine has imported and what follows placing the first clip (for the handlers placing source material), and
// how a refused request fails.
#include <functional>
#include <utility>

#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "TimelineKit/EditOutcome.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAPI {

/// Fails a command with the refusal of a timeline request, on the bus's one error channel: the model's
/// reason as the message, as validationFailed when an id named nothing or was in use already (as the
/// handlers' own checks of the record refuse), with `timelineTooLongMessage` when the timeline would outgrow its
/// duration limit, and as executionFailed otherwise. `refusal` must be a refusal.
[[noreturn]] void throwRefusal(const TimelineKit::EditOutcome& refusal);

/// Passes a done outcome of a timeline request; fails the command with a refusal (see throwRefusal).
inline void requireDone(const TimelineKit::EditOutcome& outcome) {
    if (!outcome) throwRefusal(outcome);
}
/// The value of a done outcome of a timeline request; fails the command with a refusal (see throwRefusal).
template <class T>
const T& requireDone(const TimelineKit::EditOutcomeWith<T>& outcome) {
    if (!outcome) throwRefusal(outcome.outcome());
    return *outcome;
}

/// True when `timeline` holds no clip.
bool holdsNoClip(const TimelineKit::TimelineModel& timeline);

/// Told the asset of the clip a command placed on a timeline that held no clip (see FirstClipFormat.h).
using FirstClipPlaced = std::function<void(const Platform::Core::Uuid& assetID)>;

template <class C>
class TimelineCommandHandler : public CommandBus::CommandHandler<C> {
public:
    explicit TimelineCommandHandler(TimelineKit::TimelineModel& timeline, ImportedAssetCheck imported = {},
                                    FirstClipPlaced firstClipPlaced = {})
        : timeline_(timeline), imported_(std::move(imported)), firstClipPlaced_(std::move(firstClipPlaced)) {}

protected:
    /// See OrvantaAPI::requireKnownAsset.
    void requireKnownAsset(const Platform::Core::Uuid& assetID) const {
        OrvantaAPI::requireKnownAsset(timeline_, imported_, assetID);
    }

    /// Runs `place`, a timeline request placing media of `assetID`, and fails the command when the model
    /// refuses (see requireDone); a placement on a timeline that held no clip tells `firstClipPlaced`.
    template <class Place>
    void placeSource(const Platform::Core::Uuid& assetID, Place&& place) {
        const bool first = holdsNoClip(timeline_);
        requireDone(place());
        if (first && firstClipPlaced_) firstClipPlaced_(assetID);
    }

    TimelineKit::TimelineModel& timeline_;
    ImportedAssetCheck imported_;
    FirstClipPlaced firstClipPlaced_;
};

}  // namespace OrvantaAPI
