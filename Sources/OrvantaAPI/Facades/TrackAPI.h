#pragma once
// TrackAPI: reads the timeline's video and audio tracks (read-only) and changes their flags, names and mixer
// settings and a clip's enabled flag, directly on the live models (no command, no undo, no timeline event; the
// models announce their properties). It is the window's one road to a track's settings: a mixer gesture writes
// here while it lasts and is recorded as one undo step when it ends. Subtitle tracks are not its concern: their
// ids count as unknown. Adding and removing tracks is the editing facade's; volume and pan are the audio
// facade's. Main executor only.

#include "CoreMediaPlus/Enumerations.h"
#include "Platform/Core/Uuid.h"
#include "TimelineKit/TimelineModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OrvantaAPI {

/// A summary of one video or audio track at the time it was made.
struct TrackInfo {
    Platform::Core::Uuid id;
    std::string name;
    CoreMediaPlus::TrackType type;
    bool isMuted;
    bool isLocked;
    std::int64_t clipCount;
};

class TrackAPI {
public:
    explicit TrackAPI(TimelineKit::TimelineModel& timeline) : timeline_(timeline) {}
    TrackAPI(const TrackAPI&) = delete;
    TrackAPI& operator=(const TrackAPI&) = delete;

    TimelineKit::ReadOnlyTracks<TimelineKit::VideoTrackModel> videoTracks() const {
        return std::as_const(timeline_).videoTracks();
    }
    TimelineKit::ReadOnlyTracks<TimelineKit::AudioTrackModel> audioTracks() const {
        return std::as_const(timeline_).audioTracks();
    }

    /// The video or audio track with that id summarised; nothing for any other id.
    std::optional<TrackInfo> trackInfo(const Platform::Core::Uuid& trackID) const;
    /// The clips naming that track id, by start time.
    std::vector<std::shared_ptr<TimelineKit::ClipModel>> allClipsOnTrack(const Platform::Core::Uuid& trackID) const {
        return timeline_.clipsOnTrack(trackID);
    }

    // Each does nothing for an id that names no video or audio track (or, for the clip, no clip).
    /// The header's mute: of a video track its picture, of an audio track its sound.
    void setTrackMuted(const Platform::Core::Uuid& trackID, bool muted);
    /// The mute of the track's sound: an audio track's mute, a video track's mute of the sound its clips carry.
    void setTrackSoundMuted(const Platform::Core::Uuid& trackID, bool muted);
    void setTrackSolo(const Platform::Core::Uuid& trackID, bool solo);
    void setTrackLocked(const Platform::Core::Uuid& trackID, bool locked);
    void renameTrack(const Platform::Core::Uuid& trackID, std::string name);
    void setClipEnabled(const Platform::Core::Uuid& clipID, bool enabled);

private:
    TimelineKit::TimelineModel& timeline_;
};

}  // namespace OrvantaAPI
