#pragma once
// TrackMixRecorder: makes each move of a mixer strip on a timeline audio track, or on a video track (the sound
// of its clips; its mute is the sound's), one step of the undo history.
// The strip writes its moves at once (the sound follows the fader); `begin` notes the track's settings when a
// gesture starts (a press on the fader or pan, a click on mute or solo) and `end` records the gesture, named
// after it ("Change Volume", "Change Pan", "Toggle Mute", "Toggle Solo"), when it changed anything. Main
// thread only.
#include <memory>
#include <optional>

#include "OrvantaAPI/Commands/GestureCommands.h"

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace TimelineKit {
class AudioTrackModel;
class VideoTrackModel;
}  // namespace TimelineKit

namespace OrvantaApp {

class TrackMixRecorder {
public:
    enum class Gesture { volume, pan, mute, solo };

    TrackMixRecorder(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                     std::shared_ptr<const TimelineKit::AudioTrackModel> track);
    TrackMixRecorder(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                     std::shared_ptr<const TimelineKit::VideoTrackModel> track);

    /// Notes the track's settings, unless a gesture is already under way.
    void begin();
    /// Ends the gesture under way (nothing when none is).
    void end(Gesture gesture);
    bool isRecording() const { return before_.has_value(); }

private:
    OrvantaAPI::SetTrackMixFields current() const;

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    std::shared_ptr<const TimelineKit::AudioTrackModel> track_;
    std::shared_ptr<const TimelineKit::VideoTrackModel> videoTrack_;
    std::optional<OrvantaAPI::SetTrackMixFields> before_;
};

}  // namespace OrvantaApp
