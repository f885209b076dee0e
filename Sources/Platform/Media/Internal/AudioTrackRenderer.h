#pragma once
// Internal to Platform/Media: renders one audio track of a composition as float PCM at a fixed rate and
// channel count, its segments read from their files (a segment at another speed is resampled, so its
// pitch changes with the speed) and the track's volume automation applied. Media that cannot be read
// renders as silence. Reading on from where the last call ended continues the open readers; any other
// position seeks. One renderer serves one thread at a time.

#include <cstdint>
#include <map>
#include <memory>

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/Composition.h"

namespace Platform::Media::Internal {

class AudioTrackRenderer {
public:
    AudioTrackRenderer(CompositionTrack track, std::shared_ptr<const AudioMix> mix, int sampleRate, int channelCount);
    ~AudioTrackRenderer();

    /// Writes frames [first, first + count) of the track, counted from time zero at the sample rate,
    /// into `out` (count × channelCount values).
    void render(std::int64_t first, int count, float* out);

private:
    struct SegmentReader;
    SegmentReader* readerFor(std::size_t segmentIndex);
    void renderSegment(std::size_t segmentIndex, std::int64_t first, int count, float* out);
    void applyVolume(std::int64_t first, int count, float* out) const;

    CompositionTrack track_;
    std::shared_ptr<const AudioMix> mix_;
    int sampleRate_;
    int channelCount_;
    std::map<std::size_t, std::unique_ptr<SegmentReader>> readers_;
};

}  // namespace Platform::Media::Internal
