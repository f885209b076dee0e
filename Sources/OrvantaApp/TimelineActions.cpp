#include "OrvantaApp/TimelineActions.h"

#include <memory>
#include <vector>

#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/EngineServices.h"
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
        co_await engine->transport().seek(time ? *time : engine->timeline().duration());
    } catch (const std::exception&) {
    }
}

void startSeek(Engine& engine, std::optional<Rational> time) {
    Platform::Core::spawn(Platform::Core::mainExecutor(), seekTask(engine.shared_from_this(), time));
}

std::vector<Platform::Core::Uuid> selectedClipIDs(Engine& engine) {
    const auto& selected = engine.timeline().selection().selectedClipIDs;
    return {selected.begin(), selected.end()};
}

}  // namespace

void selectAllClips(Engine& engine) {
    auto& timeline = engine.timeline();
    CoreMediaPlus::SelectionState selection;
    for (const auto& track : timeline.videoTracks()) {
        for (const auto& clip : timeline.clipsOnTrack(track->id())) selection.selectedClipIDs.insert(clip->id());
    }
    for (const auto& track : timeline.audioTracks()) {
        for (const auto& clip : timeline.clipsOnTrack(track->id())) selection.selectedClipIDs.insert(clip->id());
    }
    timeline.setSelection(std::move(selection));
}

void deselectAll(Engine& engine) { engine.timeline().setSelection(CoreMediaPlus::SelectionState::empty()); }

void liftSelectedClips(Engine& engine) {
    for (const auto& id : selectedClipIDs(engine)) engine.timeline().requestClipDelete(id);
    deselectAll(engine);
}

void rippleDeleteSelectedClips(Engine& engine) {
    for (const auto& id : selectedClipIDs(engine)) engine.timeline().requestRippleDelete(id, {});
    deselectAll(engine);
}

void addMarkerAtPlayhead(Engine& engine) {
    const auto now = engine.transport().currentTime();
    if (!now.isValid()) return;  // a marker at no time could never be shown or reached
    engine.timeline().requestAddMarker("", now, TimelineKit::MarkerType::standard,
                                       TimelineKit::TimelineMarker::Color::blue, "");
}

void navigateToNextMarker(Engine& engine) {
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
    for (const auto& track : timeline.videoTracks()) {
        if (auto clip = timeline.clipAt(now, track->id())) {
            timeline.requestClipSplit(clip->id(), now);
            return;
        }
    }
}

void bladeAllAtPlayhead(Engine& engine) { engine.timeline().requestBladeAll(engine.transport().currentTime()); }

void toggleClipEnabled(Engine& engine) {
    for (const auto& id : selectedClipIDs(engine)) {
        if (auto clip = engine.timeline().clip(id)) engine.timeline().requestSetClipEnabled(id, !clip->isEnabled());
    }
}

void slipSelected(Engine& engine, const Rational& by) {
    for (const auto& id : selectedClipIDs(engine)) engine.timeline().requestSlip(id, by);
}

void addVideoTrack(Engine& engine) {
    auto& timeline = engine.timeline();
    timeline.requestTrackInsert(static_cast<std::int64_t>(timeline.videoTracks().size()),
                                CoreMediaPlus::TrackType::video);
}

void addAudioTrack(Engine& engine) {
    auto& timeline = engine.timeline();
    timeline.requestTrackInsert(static_cast<std::int64_t>(timeline.audioTracks().size()),
                                CoreMediaPlus::TrackType::audio);
}

void playPause(Engine& engine) {
    if (engine.transport().isPlaying()) {
        engine.transport().pause();
    } else {
        engine.transport().play();
    }
}

void stop(Engine& engine) { engine.transport().stop(); }
void stepForward(Engine& engine) { engine.transport().stepForward(1, EngineServices::projectFrameRate(engine)); }
void stepBackward(Engine& engine) { engine.transport().stepBackward(1, EngineServices::projectFrameRate(engine)); }
void goToStart(Engine& engine) { startSeek(engine, Rational(0, 1)); }
void goToEnd(Engine& engine) { startSeek(engine, std::nullopt); }

void toggleSnapping(Engine& engine) {
    EngineServices::setSnappingEnabled(engine, !EngineServices::isSnappingEnabled(engine));
}

}  // namespace OrvantaApp::TimelineActions
