/*
 * Looks up a track or clip by id on the live timeline and reads or sets its properties there. Each
 * call searches afresh and keeps no pointer afterwards, so a removed track is simply not found the
 * next time.
 */
#include "OrvantaAPI/Facades/TrackAPI.h"

#include "OrvantaAPI/Playback/TrackSound.h"

namespace OrvantaAPI {

std::optional<TrackInfo> TrackAPI::trackInfo(const Platform::Core::Uuid& trackID) const {
    const auto* track = timeline_.findMediaTrack(trackID);
    if (!track) return std::nullopt;
    // The values are copied out, so the summary does not follow later changes; the clip count is
    // taken from the timeline's list for this track id.
    return TrackInfo{track->id(),       track->name(),
                     track->type(),     track->isMuted(),
                     track->isLocked(), static_cast<std::int64_t>(timeline_.clipsOnTrack(trackID).size())};
}

void TrackAPI::setTrackMuted(const Platform::Core::Uuid& trackID, bool muted) {
    if (auto* track = timeline_.findMediaTrack(trackID)) track->setMuted(muted);
}

void TrackAPI::setTrackSoundMuted(const Platform::Core::Uuid& trackID, bool muted) {
    // Visiting hands over the track itself, so the matching setSoundMuted is chosen for its type;
    // for a video track this is separate from the picture's mute.
    timeline_.visitMediaTrack(trackID, [&](const auto& track) { setSoundMuted(*track, muted); });
}

void TrackAPI::setTrackSolo(const Platform::Core::Uuid& trackID, bool solo) {
    if (auto* track = timeline_.findMediaTrack(trackID)) track->setSolo(solo);
}

void TrackAPI::setTrackLocked(const Platform::Core::Uuid& trackID, bool locked) {
    if (auto* track = timeline_.findMediaTrack(trackID)) track->setLocked(locked);
}

void TrackAPI::renameTrack(const Platform::Core::Uuid& trackID, std::string name) {
    if (auto* track = timeline_.findMediaTrack(trackID)) track->setName(std::move(name));
}

void TrackAPI::setClipEnabled(const Platform::Core::Uuid& clipID, bool enabled) {
    if (auto clip = timeline_.clip(clipID)) clip->setEnabled(enabled);
}

}  // namespace OrvantaAPI
