#include "OrvantaApp/Timeline/LaneDrops.h"

#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/Commands/TimelinePanelCommands.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/FirstClipFormat.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/Common/UserNotices.h"
#include "Platform/Core/Log.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp::LaneDrops {

namespace {

using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;
using WeakEngine = std::weak_ptr<OrvantaAPI::OrvantaEngine>;

// The engine if it is still open; logs what is dropped otherwise.
std::shared_ptr<OrvantaAPI::OrvantaEngine> stillOpen(const WeakEngine& engine, const char* what) {
    auto open = engine.lock();
    if (!open) Platform::Core::Log::line("[OrvantaApp] ", std::string(what) + ": the project was closed");
    return open;
}

struct Placement {
    Uuid asset;
    Rational length;
    bool soundOnly = false;
};

// The first track of a kind, if any.
std::optional<Uuid> firstTrack(const TimelineKit::TimelineModel& timeline, TrackType type) {
    if (type == TrackType::video && !timeline.videoTracks().empty()) return timeline.videoTracks().front()->id();
    if (type == TrackType::audio && !timeline.audioTracks().empty()) return timeline.audioTracks().front()->id();
    return std::nullopt;
}

bool isVideoTrack(const TimelineKit::TimelineModel& timeline, const Uuid& id) {
    for (const auto& track : timeline.videoTracks())
        if (track->id() == id) return true;
    return false;
}

// One insert edit at `at` (taken to the new rate's frame when the clip set the project's format); a refusal
// or a failed dispatch is logged and skipped. `track` absent: on new tracks, and it is set to the track the
// clip went on. False when the engine is gone.
Platform::Core::Task<bool> insert(WeakEngine engine, Placement placed, std::optional<Uuid>& track, Rational& at) {
    const GuiTaskToken keep;  // never cancelled: the edit finishes whatever the view does
    try {
        std::optional<OrvantaAPI::EditingAPI::Result> edit;
        const bool onNewTracks = !track;
        {
            const auto open = stillOpen(engine, "drop not inserted");
            if (!open) co_return false;
            if (const auto asset = open->importedAsset(placed.asset);
                asset && OrvantaAPI::FirstClipFormat::adoptBeforePlacing(*open, *asset))
                at = TimeMapping::nearestFrame(at, open->project().settings.frameRate);
            if (onNewTracks) {
                // V1 and A1 are made in the insert's own undo step (or the first ones taken, when they came
                // meanwhile).
                edit.emplace(open->dispatcher().dispatch(
                    CommandBus::makeCommand(OrvantaAPI::InsertOnFirstTracksCommand({.sourceAssetID = placed.asset,
                                                                                    .atTime = at,
                                                                                    .sourceIn = Rational::zero(),
                                                                                    .sourceOut = placed.length,
                                                                                    .soundOnly = placed.soundOnly}))));
            } else {
                edit.emplace(open->editing().insertEdit(placed.asset, *track, at, Rational::zero(), placed.length));
            }
        }
        const auto result = co_await onGui(keep, std::move(*edit));
        if (result.isFailure()) {
            UserNotices::refuse("Drop not inserted: " + result.error().message());
        } else if (onNewTracks) {
            if (const auto open = stillOpen(engine, "drop inserted"))
                track = firstTrack(open->timeline(), placed.soundOnly ? TrackType::audio : TrackType::video);
        }
    } catch (const std::exception& error) {  // onGui rethrows on the GUI thread
        UserNotices::refuse(std::string("Drop not inserted: ") + error.what());
    }
    co_return true;
}

Placement placementOf(const MediaManager::ImportedAsset& asset) {
    return {asset.id, asset.duration, asset.audioParams.has_value() && !asset.videoParams.has_value()};
}

}  // namespace

Platform::Core::Task<> insertAsset(WeakEngine engine, MediaAssetTransfer payload, std::optional<Uuid> trackID,
                                   Rational at) {
    Placement placed{payload.assetID, Rational::fromSeconds(payload.durationSeconds, 600),
                     payload.hasAudio && !payload.hasVideo};
    // The exact length when the asset is known (the payload carries seconds only).
    if (const auto open = engine.lock())
        if (const auto asset = open->importedAsset(payload.assetID); asset && asset->duration.isValid())
            placed.length = asset->duration;
    co_await insert(std::move(engine), placed, trackID, at);
}

Platform::Core::Task<> importAndInsert(WeakEngine engine, std::vector<std::filesystem::path> files,
                                       std::optional<Uuid> trackID, Rational at) {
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
        const Placement placed = placementOf(asset);
        // On a timeline without tracks each file goes on the first track of its kind (the first insert makes
        // them); a file with sound only dropped on a video track goes on the first audio track (made if there
        // is none); every other file goes where the drop landed.
        std::optional<Uuid> track = trackID;
        if (!track || placed.soundOnly) {
            const auto open = stillOpen(engine, "dropped files not inserted");
            if (!open) co_return;
            const auto& timeline = open->timeline();
            if (!trackID) track = firstTrack(timeline, placed.soundOnly ? TrackType::audio : TrackType::video);
            else if (isVideoTrack(timeline, *trackID)) track = firstTrack(timeline, TrackType::audio);
        }
        if (!co_await insert(engine, placed, track, time)) co_return;
        if (!track) co_return;  // the insert on new tracks was refused
        // The next file goes in at the first frame after this one's end; a length that is not known moves
        // nothing on.
        const auto open = stillOpen(engine, "dropped files not inserted");
        if (!open) co_return;
        if (const Rational next = time + asset.duration; next.isValid())
            time = TimeMapping::frameAtOrAfter(next, open->project().settings.frameRate);
    }
}

}  // namespace OrvantaApp::LaneDrops
