#pragma once
// The first clip placed in an empty project sets the project's format: its frame rate and picture size become
// those of the clip's video as it is shown (pixel aspect ratio and rotation applied; a variable rate as the common
// rate it was shot at, MediaManager::ImportedAsset::frameRate), as an editor offers when a
// timeline is started from a file. A sound-only file or a still picture changes nothing, and neither does any
// later clip; a rate outside the 1 to 240 frames per second that exports and project files take is left out (the
// size is taken). Every road that places media passes here: the placing commands (whoever dispatches them: the
// window, a facade, a script, the remote-control server) once they placed the first clip, and the window's
// drops before they place one, so the drop lands on a frame of the new rate. Main executor only.
#include <optional>

#include "MediaManager/ImportedAsset.h"
#include "ProjectModel/ProjectSettings.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaAPI::FirstClipFormat {

/// `settings` with the frame rate and shown size of `asset`'s video (the rate only within 1 to 240 frames per
/// second); nothing for a sound-only file, a still picture, or video whose rate or size is not known.
std::optional<ProjectModel::ProjectSettings> adopted(ProjectModel::ProjectSettings settings,
                                                     const MediaManager::ImportedAsset& asset);
/// Makes the project's rate and size those of `asset`'s video (see `adopted`); true when the settings changed.
bool adopt(OrvantaEngine& engine, const MediaManager::ImportedAsset& asset);
/// `adopt` when the timeline holds no clip.
bool adoptBeforePlacing(OrvantaEngine& engine, const MediaManager::ImportedAsset& asset);

}  // namespace OrvantaAPI::FirstClipFormat
