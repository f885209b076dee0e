/*
 * Keeps each track's gain as a list of changes sorted by start time, and answers lookups by binary
 * search. The setters all build a change and hand it to setChange, which keeps one change per
 * start. Lookups pick the change in force and let gainOf evaluate it. The mix-level methods find a
 * track's entry in a map and fall back to a neutral value when there is none.
 */
#include "Platform/Media/AudioMix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Platform::Media {

using Core::MediaTime;

// A step is a ramp of zero length: gainOf treats a zero duration as fully progressed, so the
// volume applies at `time` itself.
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
    setChange(Change{range.start, range.duration, startVolume, endVolume});
}

void VolumeAutomation::setCrossfade(float volume, CrossfadeSide side, double fromProgress, double toProgress,
                                    const MediaTimeRange& range) {
    setChange(Change{range.start, range.duration, volume, volume, side, static_cast<float>(fromProgress),
                     static_cast<float>(toProgress)});
}

// A change with a non-numeric start or duration is dropped silently, since it could not be ordered
// or evaluated.
void VolumeAutomation::setChange(const Change& change) {
    const MediaTimeRange range{change.start, change.duration};
    if (!range.start.isNumeric() || !range.duration.isNumeric()) return;
    const std::size_t position = firstFrom(range.start);
    if (position != changes_.size() && isSameInstant(changes_[position].start, range.start))
        changes_[position] = change;
    else changes_.insert(changes_.begin() + static_cast<std::ptrdiff_t>(position), change);
}

// When `to` lies before `from`, std::max leaves an empty range, so nothing is removed and the new
// changes go in at `first`. The starts in `with` are not checked here; one outside the range would
// break the order that the binary searches rely on.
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
    return gainOf(*std::prev(after), time);
}

float VolumeAutomation::volumeJustBefore(const MediaTime& time) const {
    const std::size_t next = firstFrom(time);
    if (next == 0) return 1.0f;
    return gainOf(changes_[next - 1], time);
}

// Progress is clamped, so a change keeps its end value after its range. A ramp from 0 to 1
// starting at 2 s and lasting 4 s gives 0.25 at 3 s. A crossfade at volume 1 from progress 0 to 1
// gives about 0.707 on either side halfway, as the angle is π/4.
float VolumeAutomation::gainOf(const Change& change, const MediaTime& time) {
    const double length = toSeconds(change.duration);
    const double progress = length <= 0 ? 1.0 : std::clamp(toSeconds(subtract(time, change.start)) / length, 0.0, 1.0);
    if (change.crossfade) {
        const double along = change.startProgress + (change.endProgress - change.startProgress) * progress;
        const double angle = std::clamp(along, 0.0, 1.0) * std::numbers::pi / 2;
        return static_cast<float>(change.startVolume *
                                  (*change.crossfade == CrossfadeSide::fadingIn ? std::sin(angle) : std::cos(angle)));
    }
    return static_cast<float>(change.startVolume + (change.endVolume - change.startVolume) * progress);
}

float AudioMix::volumeAt(CompositionTrackID track, const MediaTime& time) const {
    const auto found = trackVolumes.find(track);
    return found == trackVolumes.end() ? 1.0f : found->second.volumeAt(time);
}

CompositionTrackID AudioMix::handlesOf(CompositionTrackID track) const {
    const auto found = trackHandles.find(track);
    return found == trackHandles.end() ? 0 : found->second;
}

bool AudioMix::isHandleTrack(CompositionTrackID track) const {
    return std::ranges::any_of(trackHandles, [&](const auto& entry) { return entry.second == track; });
}

float AudioMix::volumeJustBefore(CompositionTrackID track, const MediaTime& time) const {
    const auto found = trackVolumes.find(track);
    return found == trackVolumes.end() ? 1.0f : found->second.volumeJustBefore(time);
}

float AudioMix::panOf(CompositionTrackID track) const {
    const auto found = trackPans.find(track);
    // Comparing the value with itself fails only for NaN, which std::clamp would otherwise let
    // through.
    if (found == trackPans.end() || !(found->second == found->second)) return 0.0f;
    return std::clamp(found->second, -1.0f, 1.0f);
}

}  // namespace Platform::Media
