#include "Platform/Media/AudioMix.h"

#include <algorithm>

namespace Platform::Media {

using Core::MediaTime;

void VolumeAutomation::setVolume(float volume, const MediaTime& time) {
    setVolumeRamp(volume, volume, MediaTimeRange{time, MediaTime(0, 1)});
}

void VolumeAutomation::setVolumeRamp(float startVolume, float endVolume, const MediaTimeRange& range) {
    if (!range.start.isNumeric() || !range.duration.isNumeric()) return;
    const auto position = std::partition_point(
        changes_.begin(), changes_.end(), [&](const Change& change) { return isBefore(change.start, range.start); });
    const Change change{range.start, range.duration, startVolume, endVolume};
    if (position != changes_.end() && isSameInstant(position->start, range.start)) *position = change;
    else changes_.insert(position, change);
}

float VolumeAutomation::volumeAt(const MediaTime& time) const {
    // The last change starting at or before `time`.
    const auto after = std::partition_point(changes_.begin(), changes_.end(),
                                            [&](const Change& change) { return !isBefore(time, change.start); });
    if (after == changes_.begin()) return 1.0f;
    const Change& change = *std::prev(after);
    const double length = toSeconds(change.duration);
    if (length <= 0) return change.endVolume;
    const double progress = std::clamp(toSeconds(subtract(time, change.start)) / length, 0.0, 1.0);
    return static_cast<float>(change.startVolume + (change.endVolume - change.startVolume) * progress);
}

float AudioMix::volumeAt(CompositionTrackID track, const MediaTime& time) const {
    const auto found = trackVolumes.find(track);
    return found == trackVolumes.end() ? 1.0f : found->second.volumeAt(time);
}

float AudioMix::panOf(CompositionTrackID track) const {
    const auto found = trackPans.find(track);
    if (found == trackPans.end() || !(found->second == found->second)) return 0.0f;
    return std::clamp(found->second, -1.0f, 1.0f);
}

}  // namespace Platform::Media
