#include "OrvantaApp/Timeline/LaneDrops.h"

#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "Platform/Core/Log.h"

namespace OrvantaApp::LaneDrops {

namespace {

using CoreMediaPlus::Rational;

// One insert edit; a refusal or a failed dispatch is logged and skipped.
Platform::Core::Task<> insert(OrvantaAPI::OrvantaEngine& engine, Platform::Core::Uuid asset, Platform::Core::Uuid track,
                              Rational at, Rational length) {
    const GuiTaskToken keep;  // never cancelled: the edit finishes whatever the view does
    try {
        const auto result =
            co_await onGui(keep, engine.editing().insertEdit(asset, track, at, Rational::zero(), length));
        if (result.isFailure())
            Platform::Core::Log::line("[OrvantaApp] ", "drop not inserted: " + result.error().message());
    } catch (const std::exception& error) {  // onGui rethrows on the GUI thread
        Platform::Core::Log::line("[OrvantaApp] ", std::string("drop not inserted: ") + error.what());
    }
}

}  // namespace

Platform::Core::Task<> insertAsset(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, MediaAssetTransfer payload,
                                   Platform::Core::Uuid trackID, Rational at) {
    co_await insert(*engine, payload.assetID, trackID, at, Rational::fromSeconds(payload.durationSeconds, 600));
}

Platform::Core::Task<> importAndInsert(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine,
                                       std::vector<std::filesystem::path> files, Platform::Core::Uuid trackID,
                                       Rational at) {
    if (files.empty()) co_return;
    const GuiTaskToken keep;
    std::vector<MediaManager::ImportedAsset> assets;
    try {
        assets = co_await onGui(keep, engine->media().importAssetsDirectly(std::move(files)));
    } catch (const std::exception& error) {  // onGui rethrows on the GUI thread
        Platform::Core::Log::line("[OrvantaApp] ", std::string("dropped files not imported: ") + error.what());
        co_return;
    }
    engine->registerImportedAssets(assets);
    Rational time = at;
    for (const auto& asset : assets) {
        co_await insert(*engine, asset.id, trackID, time, asset.duration);
        // A length that is not known moves nothing on.
        if (const Rational next = time + asset.duration; next.isValid()) time = next;
    }
}

}  // namespace OrvantaApp::LaneDrops
