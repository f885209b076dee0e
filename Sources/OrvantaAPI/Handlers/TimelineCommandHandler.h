#pragma once
// Shared part of the handlers that act on the engine's timeline model: the model they edit, which media the
// engine has imported (for the handlers placing source material), and how a refused request fails.
#include <utility>

#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAPI {

/// Runs a request of the timeline model; a refusal fails with executionFailed `message`, or with the
/// timeline's length when that was the reason (see withinDurationLimit). Returns no inverse: the model records
/// its own undo step.
template <class Request>
CommandBus::AnyCommand refuseUnless(const TimelineKit::TimelineModel& timeline, Request&& request,
                                    const char* message) {
    if (!withinDurationLimit(timeline, std::forward<Request>(request)))
        throw CommandBus::CommandError::executionFailed(message);
    return nullptr;
}

template <class C>
class TimelineCommandHandler : public CommandBus::CommandHandler<C> {
public:
    explicit TimelineCommandHandler(TimelineKit::TimelineModel& timeline, ImportedAssetCheck imported = {})
        : timeline_(timeline), imported_(std::move(imported)) {}

protected:
    /// See OrvantaAPI::requireKnownAsset.
    void requireKnownAsset(const Platform::Core::Uuid& assetID) const {
        OrvantaAPI::requireKnownAsset(timeline_, imported_, assetID);
    }

    TimelineKit::TimelineModel& timeline_;
    ImportedAssetCheck imported_;
};

}  // namespace OrvantaAPI
