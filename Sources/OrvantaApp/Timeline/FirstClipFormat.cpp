/*
 * Takes the rate and picture size of an asset's video into the project's settings as one update,
 * and reports whether anything changed.
 */
#include "OrvantaApp/Timeline/FirstClipFormat.h"

#include "MediaManager/ImportedAsset.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/Handlers/EditLimits.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp::FirstClipFormat {

namespace {

// Starts true, so a timeline with no tracks counts as empty; one track with a clip turns it false
// for good.
bool holdsNoClip(const TimelineKit::TimelineModel& timeline) {
    bool empty = true;
    timeline.forEachMediaTrack([&](const auto& track) { empty = empty && timeline.clipsOnTrack(track->id()).empty(); });
    return empty;
}

}  // namespace

bool adopt(OrvantaAPI::OrvantaEngine& engine, const MediaManager::ImportedAsset& asset) {
    if (asset.isStillImage || !asset.videoParams || !asset.frameRate) return false;
    if (asset.videoParams->width < 1 || asset.videoParams->height < 1) return false;
    if (!holdsNoClip(engine.timeline())) return false;
    // A copy, so the comparison further down still sees the project's untouched settings.
    ProjectModel::ProjectSettings settings = engine.project().settings;
    // A rate outside what exports and project files take stays out of the project, which keeps its own.
    if (!OrvantaAPI::frameRateRefusal(*asset.frameRate)) settings.frameRate = *asset.frameRate;
    settings.videoParams.width = asset.videoParams->width;
    settings.videoParams.height = asset.videoParams->height;
    // Equal settings send no update: a 1920 by 1080 asset at the project's own size and rate
    // returns false.
    if (settings == engine.project().settings) return false;
    engine.projectAPI().updateSettings(std::move(settings));
    return true;
}

}  // namespace OrvantaApp::FirstClipFormat
