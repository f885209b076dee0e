#pragma once
// What a drop of media onto the timeline does: an in-application asset (the media drag payload) becomes
// one insert edit at the drop time; dropped files are imported all together — if any file fails,
// nothing is imported or inserted — recorded with the engine (so the media browser lists them) and
// inserted one after another, each at the end of the one before (an insert pushes later clips right).
// Each insert is one step of the undo history; a refused insert is skipped and the next file still goes
// in after it. A file with sound only dropped on a video track goes on the first audio track instead (made
// in its insert's step when there is none), so a picture and its sound dropped together land on V1 and A1.
//
// A drop on a timeline without video and audio tracks (a new project) makes V1 and A1 in the step of its
// first insert, which goes on V1 (A1 for a sound-only file). The first clip placed in a timeline without
// clips sets the project's rate and size to its video's (OrvantaAPI/FirstClipFormat.h); the drop time is then taken
// to the nearest frame of the new rate.
//
// The work outlives the drop and the view it was dropped on, but not the engine: the tasks touch no view
// and keep only a weak reference to the engine, taken again after each wait; once the engine is gone
// (the project closed meanwhile) they stop, and what is left is neither imported nor inserted. Start them
// on the GUI thread (GuiTaskScope::start).
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp::LaneDrops {

/// Inserts the payload's asset with its whole source range at `at`, on `trackID` or, without one, on the
/// tracks a new timeline starts with.
Platform::Core::Task<> insertAsset(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, MediaAssetTransfer payload,
                                   std::optional<Platform::Core::Uuid> trackID, CoreMediaPlus::Rational at);
/// Imports the files and inserts them in order from `at`, likewise.
Platform::Core::Task<> importAndInsert(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                                       std::vector<std::filesystem::path> files,
                                       std::optional<Platform::Core::Uuid> trackID, CoreMediaPlus::Rational at);

}  // namespace OrvantaApp::LaneDrops
