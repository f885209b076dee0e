/*
 * Turns menu and key gestures into command records, transport calls and a settings change on the
 * engine passed in. An edit reads the selection, playhead or track count it needs when it is
 * called, builds a command and hands it to EngineServices, singly through edit or as a joined
 * group through editEachSelected. Jumps to markers, to the start and to the end go through
 * startSeek, which returns before the seek has finished. No state is kept here between calls.
 */
#include "OrvantaApp/TimelineActions.h"

#include <memory>
#include <vector>

#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Commands/PlacementAndTrimCommands.h"
#include "OrvantaAPI/Commands/TimelinePanelCommands.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/ProgramPlayback.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp::TimelineActions {

namespace {

using Engine = OrvantaAPI::OrvantaEngine;
using CoreMediaPlus::Rational;

// Seeks on the main executor after the caller has returned; a failed seek leaves the playhead where it is.
Platform::Core::Task<> seekTask(std::shared_ptr<Engine> engine, std::optional<Rational> time) {
    try {
        // No time stands for the end of the timeline, which is looked up here in the task and not
        // in the caller.
        co_await engine->transport().seek(time ? *time : engine->timeline().duration());
    } catch (const std::exception&) {
    }
}

// The task gets its own share of the engine, so the engine stays alive until the seek ends. This
// needs an engine that a shared_ptr already owns.
void startSeek(Engine& engine, std::optional<Rational> time) {
    Platform::Core::spawn(Platform::Core::mainExecutor(), seekTask(engine.shared_from_this(), time));
}

// An edit takes the command bus's road, as a script's does: the middlewares see it, and it is one step of the
// undo history under the command's name. A refusal changes nothing.
template <class Record>
void edit(Engine& engine, Record record) {
    EngineServices::recordStep(engine, CommandBus::makeCommand(std::move(record)));
}

// Returns a copy of the ids, so a caller can run edits in a loop without walking a set that those
// edits might change.
std::vector<Platform::Core::Uuid> selectedClipIDs(Engine& engine) {
    const auto& selected = engine.timeline().selection().selectedClipIDs;
    return {selected.begin(), selected.end()};
}

// The same gesture on every selected clip: one step of the undo history.
template <class MakeRecord>
void editEachSelected(Engine& engine, MakeRecord makeRecord) {
    std::vector<CommandBus::AnyCommand> steps;
    // All commands are built before any is handed over: three selected clips give one list of
    // three, and no selection gives an empty list.
    for (const auto& id : selectedClipIDs(engine)) steps.push_back(CommandBus::makeCommand(makeRecord(id)));
    EngineServices::recordJoinedSteps(engine, std::move(steps));
}

}  // namespace

void liftSelectedClips(Engine& engine) {
    editEachSelected(engine, [](const auto& id) { return OrvantaAPI::DeleteClipCommand({.clipID = id}); });
    // Must follow the edit, which takes its clip ids from the selection. The deselection is a
    // direct call and not one of the joined commands.
    engine.selection().deselectAll();
}

void rippleDeleteSelectedClips(Engine& engine) {
    editEachSelected(engine, [](const auto& id) { return OrvantaAPI::RippleDeleteCommand({.clipID = id}); });
    engine.selection().deselectAll();
}

void addMarkerAtPlayhead(Engine& engine) {
    const auto now = engine.transport().currentTime();
    if (!now.isValid()) return;  // a marker at no time could never be shown or reached
    edit(engine, OrvantaAPI::AddMarkerCommand({.name = "", .atTime = now, .color = "blue"}));
}

void navigateToNextMarker(Engine& engine) {
    // The search starts from the playhead; when it finds no marker, no seek is started.
    if (auto marker = engine.timeline().markerManager().nextMarker(engine.transport().currentTime())) {
        startSeek(engine, marker->time);
    }
}

void navigateToPreviousMarker(Engine& engine) {
    if (auto marker = engine.timeline().markerManager().previousMarker(engine.transport().currentTime())) {
        startSeek(engine, marker->time);
    }
}

void bladeAtPlayhead(Engine& engine) {
    auto& timeline = engine.timeline();
    const auto now = engine.transport().currentTime();
    // The first track with a clip at the playhead ends the search: with clips on the second and
    // third tracks, only the second track's clip is split. With none on any video track, no
    // command is made.
    for (const auto& track : timeline.videoTracks()) {
        if (auto clip = timeline.clipAt(now, track->id())) {
            edit(engine, OrvantaAPI::SplitClipCommand({.clipID = clip->id(), .atTime = now}));
            return;
        }
    }
}

void bladeAllAtPlayhead(Engine& engine) {
    edit(engine, OrvantaAPI::BladeAllCommand({.atTime = engine.transport().currentTime()}));
}

void toggleClipEnabled(Engine& engine) {
    // Each clip is inverted on its own, so one enabled and one disabled clip swap states and do
    // not become equal.
    for (const auto& id : selectedClipIDs(engine)) toggleClipEnabled(engine, id);
}

void toggleClipEnabled(Engine& engine, const Platform::Core::Uuid& clipID) {
    const auto clip = engine.timeline().clip(clipID);
    // An id that names no clip ends here, before a command is made.
    if (!clip) return;
    if (clip->isEnabled()) {
        edit(engine, OrvantaAPI::DisableClipCommand({.clipID = clipID}));
    } else {
        edit(engine, OrvantaAPI::EnableClipCommand({.clipID = clipID}));
    }
}

void slipSelected(Engine& engine, const Rational& by) {
    // Capturing the offset by reference holds because editEachSelected calls the lambda before it
    // returns.
    editEachSelected(engine, [&by](const auto& id) { return OrvantaAPI::SlipCommand({.clipID = id, .offset = by}); });
}

void addVideoTrack(Engine& engine) {
    // The count is the index just past the last video track: with tracks 0 and 1 present, the new
    // one is asked for at 2.
    const auto count = static_cast<std::int64_t>(engine.timeline().videoTracks().size());
    edit(engine, OrvantaAPI::AddTrackCommand({.trackType = CoreMediaPlus::TrackType::video, .atIndex = count}));
}

void addAudioTrack(Engine& engine) {
    const auto count = static_cast<std::int64_t>(engine.timeline().audioTracks().size());
    edit(engine, OrvantaAPI::AddTrackCommand({.trackType = CoreMediaPlus::TrackType::audio, .atIndex = count}));
}

void playPause(Engine& engine) { ProgramPlayback::togglePlayback(engine); }

void stop(Engine& engine) { engine.transport().stop(); }
void stepForward(Engine& engine) { engine.transport().stepForward(1, EngineServices::projectFrameRate(engine)); }
void stepBackward(Engine& engine) { engine.transport().stepBackward(1, EngineServices::projectFrameRate(engine)); }
void goToStart(Engine& engine) { startSeek(engine, Rational(0, 1)); }
// The empty time is resolved to the timeline's duration in seekTask.
void goToEnd(Engine& engine) { startSeek(engine, std::nullopt); }

void toggleSnapping(Engine& engine) {
    EngineServices::setSnappingEnabled(engine, !EngineServices::isSnappingEnabled(engine));
}

}  // namespace OrvantaApp::TimelineActions
