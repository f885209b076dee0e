#pragma once
// AudioMix: the gain the player applies to each audio track of a composition, as automation over
// composition time. A volume set at a time holds until the next change on the same track; a ramp moves
// linearly from its start volume to its end volume over its range. Without an entry a track plays at 1.

#include <map>
#include <vector>

#include "Platform/Core/ChunkedVector.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaTimeRange.h"

namespace Platform::Media {

class VolumeAutomation {
public:
    /// From `time` on, the volume is `volume` (until the next change).
    void setVolume(float volume, const Core::MediaTime& time);
    /// Over `range`, the volume moves linearly from `startVolume` to `endVolume`; afterwards it stays at
    /// `endVolume` until the next change.
    void setVolumeRamp(float startVolume, float endVolume, const MediaTimeRange& range);

    /// The changes starting in [from, to) replaced by those of `with` (which all start there): the others stay
    /// shared with the automation this one was copied from.
    void replaceChanges(const Core::MediaTime& from, const Core::MediaTime& to, const VolumeAutomation& with);

    /// The gain at `time`: 1 before the first change.
    float volumeAt(const Core::MediaTime& time) const;
    bool isEmpty() const { return changes_.empty(); }

private:
    struct Change {
        Core::MediaTime start;
        Core::MediaTime duration;  ///< zero for a step
        float startVolume = 1;
        float endVolume = 1;
    };
    /// Sorted by start; a later change at the same start replaces. In shared chunks: an automation of a change per
    /// clip is copied into every mix built after an edit.
    Core::ChunkedVector<Change> changes_;
    /// The first change starting at or after `time`.
    std::size_t firstFrom(const Core::MediaTime& time) const;
};

struct AudioMix {
    std::map<CompositionTrackID, VolumeAutomation> trackVolumes;
    /// Stereo balance per track, −1 (left only) … 0 (centre) … 1 (right only): the far side is scaled
    /// by cos(|pan|·π/2), the near side is kept (the audio mixer's law). Applies to two-channel output only.
    std::map<CompositionTrackID, float> trackPans;

    /// The gain of `track` at `time`: 1 for a track without automation.
    float volumeAt(CompositionTrackID track, const Core::MediaTime& time) const;
    /// The balance of `track`: 0 for a track without one; clamped to [−1, 1].
    float panOf(CompositionTrackID track) const;
};

}  // namespace Platform::Media
