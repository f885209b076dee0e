#pragma once
// AudioMix: the gain the player applies to each audio track of a composition, as automation over
// composition time. A volume set at a time holds until the next change on the same track; a ramp moves
// linearly from its start volume to its end volume over its range; a crossfade moves along an equal-power
// curve. Without an entry a track plays at 1.
//
// A track whose transitions crossfade names a handle track: the sound the transitions blend in (its clips'
// media beyond their cuts), heard together with the track itself and never on its own.

#include <map>
#include <optional>
#include <vector>

#include "Platform/Core/ChunkedVector.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaTimeRange.h"

namespace Platform::Media {

/// Which side of an equal-power crossfade a sound is on.
enum class CrossfadeSide { fadingIn, fadingOut };

class VolumeAutomation {
public:
    /// From `time` on, the volume is `volume` (until the next change).
    void setVolume(float volume, const Core::MediaTime& time);
    /// Over `range`, the volume moves linearly from `startVolume` to `endVolume`; afterwards it stays at
    /// `endVolume` until the next change.
    void setVolumeRamp(float startVolume, float endVolume, const MediaTimeRange& range);
    /// Over `range`, a stretch of one side of an equal-power crossfade at `volume`: the crossfade's progress p
    /// moves linearly from `fromProgress` to `toProgress` (0 … 1 over the whole crossfade) and the gain is
    /// volume × sin(p·π/2) fading in, volume × cos(p·π/2) fading out, so the powers of the two sides always sum
    /// to volume². Afterwards the gain stays at its value at the range's end until the next change.
    void setCrossfade(float volume, CrossfadeSide side, double fromProgress, double toProgress,
                      const MediaTimeRange& range);

    /// The changes starting in [from, to) replaced by those of `with` (which all start there): the others stay
    /// shared with the automation this one was copied from.
    void replaceChanges(const Core::MediaTime& from, const Core::MediaTime& to, const VolumeAutomation& with);

    /// The gain at `time`: 1 before the first change.
    float volumeAt(const Core::MediaTime& time) const;
    /// The gain as it reaches `time` from before: where a change starts at `time`, the one before it.
    float volumeJustBefore(const Core::MediaTime& time) const;
    bool isEmpty() const { return changes_.empty(); }

private:
    struct Change {
        Core::MediaTime start;
        Core::MediaTime duration;  ///< zero for a step
        float startVolume = 1;
        float endVolume = 1;
        /// A crossfade's side, and its progress at the start and at the end (the volume is then the start volume).
        std::optional<CrossfadeSide> crossfade;
        float startProgress = 0;
        float endProgress = 0;
    };
    void setChange(const Change& change);
    /// Sorted by start; a later change at the same start replaces. In shared chunks: an automation of a change per
    /// clip is copied into every mix built after an edit.
    Core::ChunkedVector<Change> changes_;
    /// The first change starting at or after `time`.
    std::size_t firstFrom(const Core::MediaTime& time) const;
    /// The gain of `change` at `time`.
    static float gainOf(const Change& change, const Core::MediaTime& time);
};

struct AudioMix {
    std::map<CompositionTrackID, VolumeAutomation> trackVolumes;
    /// Stereo balance per track, −1 (left only) … 0 (centre) … 1 (right only): the far side is scaled
    /// by cos(|pan|·π/2), the near side is kept (the audio mixer's law). Applies to two-channel output only.
    std::map<CompositionTrackID, float> trackPans;
    /// Per audio track with crossfading transitions, its handle track (see above), whose gain is in
    /// `trackVolumes` too; the track's pan applies to both.
    std::map<CompositionTrackID, CompositionTrackID> trackHandles;

    /// The gain of `track` at `time`: 1 for a track without automation.
    float volumeAt(CompositionTrackID track, const Core::MediaTime& time) const;
    /// The same as it reaches `time` from before (see VolumeAutomation::volumeJustBefore).
    float volumeJustBefore(CompositionTrackID track, const Core::MediaTime& time) const;
    /// The balance of `track`: 0 for a track without one; clamped to [−1, 1].
    float panOf(CompositionTrackID track) const;
    /// The handle track of `track`, or 0 when it has none.
    CompositionTrackID handlesOf(CompositionTrackID track) const;
    /// True when `track` is another track's handle track.
    bool isHandleTrack(CompositionTrackID track) const;
};

}  // namespace Platform::Media
