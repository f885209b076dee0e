#pragma once
// CompositionFrameReader: composed frames of a composition at chosen times, off any player — what a
// pre-renderer renders ahead of playback. Each frame is the one a player of the same composition and video
// composition shows at that time (decoded, composed by a compositor of its own), with its time and duration.
// One reader serves one thread at a time.
#include <memory>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoComposition.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media {

namespace Internal {
class PlaybackVideoSource;
}

class CompositionFrameReader {
public:
    /// `decoderThreads`: FFmpeg's threads per source decoder (0 lets FFmpeg choose).
    CompositionFrameReader(std::shared_ptr<const Composition> composition,
                           std::shared_ptr<const VideoComposition> videoComposition, int decoderThreads = 0);
    ~CompositionFrameReader();
    CompositionFrameReader(const CompositionFrameReader&) = delete;
    CompositionFrameReader& operator=(const CompositionFrameReader&) = delete;

    /// The composed frame shown at `time`; empty when the composition has no video or the time lies outside
    /// it. Throws MediaError, and what the compositor throws.
    VideoFrame frameAt(const Core::MediaTime& time);

private:
    std::unique_ptr<Internal::PlaybackVideoSource> source_;
};

}  // namespace Platform::Media
