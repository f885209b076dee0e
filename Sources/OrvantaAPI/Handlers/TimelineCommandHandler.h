#pragma once
// Shared part of the handlers that act on the engine's timeline model: the model they edit, and which
// media the engine has imported (for the handlers placing source material).
#include <utility>

#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAPI {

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
