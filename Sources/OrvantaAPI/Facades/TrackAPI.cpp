#include "OrvantaAPI/Facades/TrackAPI.h"

#include <algorithm>

namespace OrvantaAPI {

template <class Apply>
bool TrackAPI::withTrack(const Platform::Core::Uuid& trackID, Apply apply) const {
    const auto matches = [&](const auto& track) { return track->id() == trackID; };
    const auto& video = timeline_.videoTracks();
    if (auto found = std::find_if(video.begin(), video.end(), matches); found != video.end()) {
        apply(**found, CoreMediaPlus::TrackType::video);
        return true;
    }
    const auto& audio = timeline_.audioTracks();
    if (auto found = std::find_if(audio.begin(), audio.end(), matches); found != audio.end()) {
        apply(**found, CoreMediaPlus::TrackType::audio);
        return true;
    }
    return false;
}

std::optional<TrackInfo> TrackAPI::trackInfo(const Platform::Core::Uuid& trackID) const {
    std::optional<TrackInfo> info;
    withTrack(trackID, [&](const auto& track, CoreMediaPlus::TrackType type) {
        info = TrackInfo{
            track.id(),      track.name(),     type,
            track.isMuted(), track.isLocked(), static_cast<std::int64_t>(timeline_.clipsOnTrack(trackID).size())};
    });
    return info;
}

void TrackAPI::setTrackMuted(const Platform::Core::Uuid& trackID, bool muted) {
    withTrack(trackID, [&](auto& track, CoreMediaPlus::TrackType) { track.setMuted(muted); });
}

void TrackAPI::setTrackLocked(const Platform::Core::Uuid& trackID, bool locked) {
    withTrack(trackID, [&](auto& track, CoreMediaPlus::TrackType) { track.setLocked(locked); });
}

void TrackAPI::renameTrack(const Platform::Core::Uuid& trackID, std::string name) {
    withTrack(trackID, [&](auto& track, CoreMediaPlus::TrackType) { track.setName(std::move(name)); });
}

void TrackAPI::setClipEnabled(const Platform::Core::Uuid& clipID, bool enabled) {
    if (auto clip = timeline_.clip(clipID)) clip->setEnabled(enabled);
}

}  // namespace OrvantaAPI
