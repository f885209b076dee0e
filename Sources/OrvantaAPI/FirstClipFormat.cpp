/*
 * Copies the frame rate and shown size of a clip's video into the project's settings: adopted
 * works out the new settings on a copy, adopt applies them through the project API, and
 * adoptBeforePlacing adds the condition that the timeline is still empty.
 */
#include "OrvantaAPI/FirstClipFormat.h"

#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/Handlers/EditLimits.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI::FirstClipFormat {

std::optional<ProjectModel::ProjectSettings> adopted(ProjectModel::ProjectSettings settings,
                                                     const MediaManager::ImportedAsset& asset) {
    if (asset.isStillImage || !asset.videoParams || !asset.frameRate) return std::nullopt;
    // A size of 1920 by 0 yields nothing at all, so the frame rate is not taken either.
    if (asset.displayWidth < 1 || asset.displayHeight < 1) return std::nullopt;
    // A rate outside what exports and project files take stays out of the project, which keeps its own.
    if (!frameRateRefusal(*asset.frameRate)) settings.frameRate = *asset.frameRate;
    settings.videoParams.width = asset.displayWidth;
    settings.videoParams.height = asset.displayHeight;
    return settings;
}

bool adopt(OrvantaEngine& engine, const MediaManager::ImportedAsset& asset) {
    const auto settings = adopted(engine.project().settings, asset);
    // Settings that already match count as no change, and updateSettings is not called.
    if (!settings || *settings == engine.project().settings) return false;
    engine.projectAPI().updateSettings(*settings);
    return true;
}

// Call it before the clip goes in: afterwards allClips is no longer empty and nothing is adopted.
bool adoptBeforePlacing(OrvantaEngine& engine, const MediaManager::ImportedAsset& asset) {
    return engine.timeline().allClips().empty() && adopt(engine, asset);
}

}  // namespace OrvantaAPI::FirstClipFormat
