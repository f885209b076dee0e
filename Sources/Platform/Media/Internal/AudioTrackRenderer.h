#pragma once
// Internal to Platform/Media: renders one audio track of a composition as float PCM at a fixed rate and
// channel count, its segments read from their files (a segment at another speed is resampled, so its
// pitch changes with the speed) and the track's volume automation applied; with the track's handle track
// (see AudioMix), the handles' sound at their own gain is added, so a transition's crossfade is heard as
// one track. Media that cannot be read renders as silence. Reading on from where the last call ended
// continues the open readers; any other position seeks; a segment that follows another of the same file
// takes over its reader. One renderer serves one thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/Composition.h"

namespace Platform::Media::Internal {

class AudioTrackRenderer {
public:
    /// `handles`: the track's handle track, when the mix names one.
    AudioTrackRenderer(CompositionTrack track, std::shared_ptr<const AudioMix> mix, int sampleRate, int channelCount,
                       std::optional<CompositionTrack> handles = std::nullopt);
    ~AudioTrackRenderer();

    /// Writes frames [first, first + count) of the track, counted from time zero at the sample rate,
    /// into `out` (count × channelCount values).
    void render(std::int64_t first, int count, float* out);

private:
    struct SegmentReader;
    /// One composition track's segments with the readers opened for them.
    struct Lane {
        CompositionTrack track;
        std::map<std::size_t, std::unique_ptr<SegmentReader>> readers;
    };
    SegmentReader* readerFor(Lane& lane, std::size_t segmentIndex);
    /// The reader of an earlier segment of the lane reading the same file, which playing on has left behind: taken
    /// over, so a track cut from one file keeps one reader open instead of opening the file once per cut.
    std::unique_ptr<SegmentReader> earlierReader(Lane& lane, const CompositionSegment& segment,
                                                 std::size_t segmentIndex);
    /// Renders the lane's segments into `out` (silence elsewhere); false when none lies in the frames.
    bool renderLane(Lane& lane, std::int64_t first, int count, float* out);
    void renderSegment(Lane& lane, std::size_t segmentIndex, std::int64_t first, int count, float* out);
    /// Applies to frames [from, to) in `out` (one segment's piece, rendered from `startTime` up to `endTime`) the gain
    /// of `gainTrack` and the balance of the track itself.
    void applyVolume(CompositionTrackID gainTrack, std::int64_t from, std::int64_t to, const Core::MediaTime& startTime,
                     const Core::MediaTime& endTime, float* out) const;

    Lane main_;
    std::optional<Lane> handles_;
    std::vector<float> handleSound_;
    std::shared_ptr<const AudioMix> mix_;
    int sampleRate_;
    int channelCount_;
};

/// The handle track of `track` in `composition`, when `mix` names one.
std::optional<CompositionTrack> handleTrackOf(const Composition& composition, const CompositionTrack& track,
                                              const AudioMix* mix);

}  // namespace Platform::Media::Internal
