/*
 * Turns one user gesture on a track's mix settings into one undo step. begin keeps a snapshot of
 * the model, the caller then changes the track, and end compares the model with the snapshot and
 * records a command holding both the old and new values. The open snapshot is the only state
 * between calls.
 */
#include "OrvantaApp/Mixer/TrackMixRecorder.h"

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/EngineServices.h"
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/VideoTrackModel.h"

namespace OrvantaApp {

TrackMixRecorder::TrackMixRecorder(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                                   std::shared_ptr<const TimelineKit::AudioTrackModel> track)
    : engine_(std::move(engine)), track_(std::move(track)) {}

TrackMixRecorder::TrackMixRecorder(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                                   std::shared_ptr<const TimelineKit::VideoTrackModel> track)
    : engine_(std::move(engine)), videoTrack_(std::move(track)) {}

// Needs one of the two tracks; begin checks this, and end gets here only with a snapshot begin
// took.
OrvantaAPI::SetTrackMixFields TrackMixRecorder::current() const {
    if (videoTrack_)
        return {.trackID = videoTrack_->id(),
                .volume = videoTrack_->volume(),
                .pan = videoTrack_->pan(),
                .isMuted = videoTrack_->isSoundMuted(),
                .isSolo = videoTrack_->isSolo()};
    return {.trackID = track_->id(),
            .volume = track_->volume(),
            .pan = track_->pan(),
            .isMuted = track_->isMuted(),
            .isSolo = track_->isSolo()};
}

void TrackMixRecorder::begin() {
    // Later calls within a gesture keep the first snapshot, so a drag from 0.8 through 0.6 to 0.5
    // is recorded as 0.8 to 0.5.
    if (!before_ && (track_ || videoTrack_)) before_ = current();
}

void TrackMixRecorder::end(Gesture gesture) {
    if (!before_) return;
    const auto before = *before_;
    // Cleared before the early returns below, so a gesture that records nothing cannot lend its
    // old values to the next one.
    before_.reset();
    const auto engine = engine_.lock();
    if (!engine) return;
    auto step = current();
    // A drag that ends where it began leaves no step in the history.
    if (step.volume == before.volume && step.pan == before.pan && step.isMuted == before.isMuted &&
        step.isSolo == before.isSolo)
        return;
    step.previousVolume = before.volume;
    step.previousPan = before.pan;
    step.previousMuted = before.isMuted;
    step.previousSolo = before.isSolo;
    using namespace OrvantaAPI;
    CommandBus::AnyCommand command;
    // The gesture picks only the command type; each command carries all four settings, before and
    // after.
    switch (gesture) {
    case Gesture::volume:
        command = CommandBus::makeCommand(ChangeVolumeCommand(std::move(step)));
        break;
    case Gesture::pan:
        command = CommandBus::makeCommand(ChangePanCommand(std::move(step)));
        break;
    case Gesture::mute:
        command = CommandBus::makeCommand(ToggleMuteCommand(std::move(step)));
        break;
    case Gesture::solo:
        command = CommandBus::makeCommand(ToggleSoloCommand(std::move(step)));
        break;
    }
    EngineServices::recordStep(*engine, std::move(command));
}

}  // namespace OrvantaApp
