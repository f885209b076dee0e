/*
 * Joins the command groups into one table that can be counted and registered row by row, and
 * supplies the engine members and callbacks that handlers are built from. A caller runs
 * `registerHandlerRow` for each index below `handlerRegistrationCount`. Both walk the same group
 * list, so their numbering agrees. Some callbacks hold the engine weakly and do nothing once it is
 * gone; others refer to it directly and need it alive.
 */
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/LiveTimeline.h"

#include <array>
#include <stdexcept>

#include "CommandBus/Middleware/LoggingMiddleware.h"
#include "OrvantaAPI/Commands/ReadableCommands.h"
#include "OrvantaAPI/FirstClipFormat.h"
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

namespace {

// The order here fixes each row's index, and the array size must match the number of groups
// listed.
std::array<CommandGroup, 9> groups() {
    return {editingCommands(),
            placementAndTrimCommands(),
            effectCommands(),
            transitionCommands(),
            playbackCommands(),
            projectCommands(),
            compoundMulticamSubtitleCommands(),
            gestureCommands(),
            timelinePanelCommands()};
}

}  // namespace

std::size_t handlerRegistrationCount() {
    std::size_t count = 0;
    for (const auto& group : groups()) count += group.size();
    return count;
}

void registerHandlerRow(std::size_t index, CommandBus::CommandDispatcher& dispatcher, OrvantaEngine& engine) {
    for (const auto& group : groups()) {
        // `index` counts from the start of the current group. With groups of 24 and 5 rows, index
        // 26 passes the first, becomes 2 and picks the third row of the second. The unsigned
        // subtraction below cannot wrap, because it runs only when `index` is at least the group's
        // size.
        if (index < group.size()) return group[index].registerHandler(dispatcher, engine);
        index -= group.size();
    }
    throw std::out_of_range("handler row out of range");
}

void addCommandMiddleware(CommandBus::CommandDispatcher& dispatcher) {
    dispatcher.addMiddleware(std::make_shared<CommandBus::LoggingMiddleware>());
}

void registerCommandTypes(CommandBus::CommandRegistry& registry) { registerReadableCommands(registry); }

TimelineKit::TimelineModel& timelineOf(OrvantaEngine& engine) { return liveTimeline(engine); }

ImportedAssetCheck importedAssetsOf(OrvantaEngine& engine) {
    // Holds a reference to the asset tables, so they must outlive the check, and media imported
    // later is seen too.
    return [&assets = engine.importedAssetTables()](const Platform::Core::Uuid& id) {
        return assets.importedAsset(id).has_value();
    };
}

FirstClipPlaced firstClipPlacedOf(OrvantaEngine& engine) {
    // Weak, so a stored callback does not keep the engine alive. The engine must already be held
    // by a shared pointer here, otherwise this stays empty and the callback never acts.
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    return [weak](const Platform::Core::Uuid& assetID) {
        const auto engine = weak.lock();
        if (const auto asset = engine ? engine->importedAsset(assetID) : std::nullopt)
            FirstClipFormat::adopt(*engine, *asset);
    };
}

const TimelineKit::TimelineModel* timelineLookupOf(OrvantaEngine& engine) { return &engine.timeline(); }

EffectStackStore& effectStacksOf(OrvantaEngine& engine) { return engine.effectStacks(); }

TransitionStore& transitionStoreOf(OrvantaEngine& engine) { return engine.transitions().store(); }

ViewerKit::TransportController& transportOf(OrvantaEngine& engine) { return engine.transport(); }

std::function<CoreMediaPlus::Rational()> projectFrameRateOf(OrvantaEngine& engine) {
    // Reads the rate on each call, so a handler built before a project change still gets the
    // current one.
    return [&engine] { return engine.project().settings.frameRate; };
}

MediaLengthLookup importedMediaLengthsOf(OrvantaEngine& engine) {
    std::weak_ptr<OrvantaEngine> weak = engine.weak_from_this();
    return [weak](const Platform::Core::Uuid& assetID) -> std::optional<MediaLength> {
        const auto engine = weak.lock();
        const auto asset = engine ? engine->importedAsset(assetID) : std::nullopt;
        // An imported asset with neither video nor audio parameters also yields nothing, as there
        // is no media to measure.
        if (!asset || (!asset->videoParams && !asset->audioParams)) return std::nullopt;
        return MediaLength{.endless = asset->isStillImage, .duration = asset->duration};
    };
}

}  // namespace OrvantaAPI
