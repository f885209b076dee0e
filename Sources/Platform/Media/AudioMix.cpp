#include "Platform/Media/AudioMix.h"

#include <algorithm>

namespace Platform::Media {

using Core::MediaTime;

void VolumeAutomation::setVolume(float volume, const MediaTime& time) {
    setVolumeRamp(volume, volume, MediaTimeRange{time, MediaTime(0, 1)});
}

std::size_t VolumeAutomation::firstFrom(const MediaTime& time) const {
    return static_cast<std::size_t>(
        std::partition_point(changes_.begin(), changes_.end(),
                             [&](const Change& change) { return isBefore(change.start, time); }) -
        changes_.begin());
}

void VolumeAutomation::setVolumeRamp(float startVolume, float endVolume, const MediaTimeRange& range) {
    if (!range.start.isNumeric() || !range.duration.isNumeric()) return;
    const std::size_t position = firstFrom(range.start);
    const Change change{range.start, range.duration, startVolume, endVolume};
    if (position != changes_.size() && isSameInstant(changes_[position].start, range.start))
        changes_[position] = change;
    else changes_.insert(changes_.begin() + static_cast<std::ptrdiff_t>(position), change);
}

void VolumeAutomation::replaceChanges(const MediaTime& from, const MediaTime& to, const VolumeAutomation& with) {
    const std::size_t first = firstFrom(from);
    changes_.replace(first, std::max(first, firstFrom(to)),
                     std::vector<Change>(with.changes_.begin(), with.changes_.end()));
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
