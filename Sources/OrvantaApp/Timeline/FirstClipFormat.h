#pragma once
// The first clip placed in an empty project sets the project's format: its frame rate and picture size
// become those of the clip's video, as an editor offers when a timeline is started from a file. A sound-only
// file or a still picture changes nothing, and neither does any later clip; a rate outside the 1 to 240 frames per
// second that exports and project files take is left out (the size is taken). Main executor only.
namespace MediaManager {
struct ImportedAsset;
}
namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp::FirstClipFormat {

/// When the timeline holds no clip, makes the project's rate and size those of the asset's video; true
/// when the project's settings changed.
bool adopt(OrvantaAPI::OrvantaEngine& engine, const MediaManager::ImportedAsset& asset);

}  // namespace OrvantaApp::FirstClipFormat
