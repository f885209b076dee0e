#pragma once
// What a drop of media onto the timeline does: an in-application asset (the media drag payload) becomes
// one insert edit at the drop time; dropped files are imported all together — if any file fails,
// nothing is imported or inserted — recorded with the engine (so the media browser lists them) and
// inserted one after another, each at the end of the one before (an insert pushes later clips right).
// Inserts go through the editing facade's insert edit, so each is one step of the undo history; a
// refused insert is skipped and the next file still goes in after it.
//
// The work outlives the drop and the view it was dropped on, but not the engine: the tasks touch no view
// and keep only a weak reference to the engine, taken again after each wait; once the engine is gone
// (the project closed meanwhile) they stop, and what is left is neither imported nor inserted. Start them
// on the GUI thread (GuiTaskScope::start).
#include <filesystem>
#include <memory>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp::LaneDrops {

/// Inserts the payload's asset with source range [0, its duration to the nearest 1/600 s) at `at`.
Platform::Core::Task<> insertAsset(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, MediaAssetTransfer payload,
                                   Platform::Core::Uuid trackID, CoreMediaPlus::Rational at);
/// Imports the files and inserts them in order from `at`.
Platform::Core::Task<> importAndInsert(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                                       std::vector<std::filesystem::path> files, Platform::Core::Uuid trackID,
                                       CoreMediaPlus::Rational at);

}  // namespace OrvantaApp::LaneDrops
