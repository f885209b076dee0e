#include "OrvantaApp/Timeline/LaneDrops.h"

#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Common/UserNotices.h"
#include "Platform/Core/Log.h"

namespace OrvantaApp::LaneDrops {

namespace {

using CoreMediaPlus::Rational;
using WeakEngine = std::weak_ptr<OrvantaAPI::OrvantaEngine>;

// The engine if it is still open; logs what is dropped otherwise.
std::shared_ptr<OrvantaAPI::OrvantaEngine> stillOpen(const WeakEngine& engine, const char* what) {
    auto open = engine.lock();
    if (!open) Platform::Core::Log::line("[OrvantaApp] ", std::string(what) + ": the project was closed");
    return open;
}

// One insert edit; a refusal or a failed dispatch is logged and skipped. False when the engine is gone.
Platform::Core::Task<bool> insert(WeakEngine engine, Platform::Core::Uuid asset, Platform::Core::Uuid track,
                                  Rational at, Rational length) {
    const GuiTaskToken keep;  // never cancelled: the edit finishes whatever the view does
    try {
        auto edit = [&] {
            const auto open = stillOpen(engine, "drop not inserted");
            return open ? std::optional(open->editing().insertEdit(asset, track, at, Rational::zero(), length))
                        : std::nullopt;
        }();
        if (!edit) co_return false;
        const auto result = co_await onGui(keep, std::move(*edit));
        if (result.isFailure())
            UserNotices::refuse("Drop not inserted: " + result.error().message());
    } catch (const std::exception& error) {  // onGui rethrows on the GUI thread
        UserNotices::refuse(std::string("Drop not inserted: ") + error.what());
    }
    co_return true;
}

}  // namespace

Platform::Core::Task<> insertAsset(WeakEngine engine, MediaAssetTransfer payload, Platform::Core::Uuid trackID,
                                   Rational at) {
    co_await insert(std::move(engine), payload.assetID, trackID, at,
                    Rational::fromSeconds(payload.durationSeconds, 600));
}

Platform::Core::Task<> importAndInsert(WeakEngine engine, std::vector<std::filesystem::path> files,
                                       Platform::Core::Uuid trackID, Rational at) {
    if (files.empty()) co_return;
    const GuiTaskToken keep;
    std::vector<MediaManager::ImportedAsset> assets;
    try {
        auto import = [&] {
            const auto open = stillOpen(engine, "dropped files not imported");
            return open ? std::optional(open->media().importAssetsDirectly(std::move(files))) : std::nullopt;
        }();
        if (!import) co_return;
        assets = co_await onGui(keep, std::move(*import));
    } catch (const std::exception& error) {  // onGui rethrows on the GUI thread
        UserNotices::refuse(std::string("Dropped files not imported: ") + error.what());
        co_return;
    }
    if (const auto open = stillOpen(engine, "dropped files not imported"))
        open->registerImportedAssets(assets);  // not held past this line: the inserts take it again
    else co_return;
    Rational time = at;
    for (const auto& asset : assets) {
        if (!co_await insert(engine, asset.id, trackID, time, asset.duration)) co_return;
        // A length that is not known moves nothing on.
        if (const Rational next = time + asset.duration; next.isValid()) time = next;
    }
}

}  // namespace OrvantaApp::LaneDrops
