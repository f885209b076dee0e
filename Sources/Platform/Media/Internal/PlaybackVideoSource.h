#pragma once
// Internal to Platform/Media: the video of a player item as a source of frames in item time, for the
// player's frame producer. Two kinds: a plain asset's track, decoded frame by frame at its own times, and
// a composition, composed on the grid of its frame duration. One source serves one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/VideoComposition.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media {
class DecoderShelf;
}

namespace Platform::Media::Internal {

class PlaybackVideoSource {
public:
    virtual ~PlaybackVideoSource() = default;

    /// No frame starts at or after this time.
    virtual Core::MediaTime end() const = 0;
    /// The frame shown at `time` (0 ≤ time < end), with its time and duration set. Throws MediaError.
    virtual VideoFrame frameAt(const Core::MediaTime& time) = 0;
    /// The frame after the last one returned; nothing at the end. Throws MediaError.
    virtual std::optional<VideoFrame> nextFrame() = 0;
    /// The latest time at or before `time` whose frame comes quickly out of a jump (a key frame), or
    /// `time` itself when every frame does.
    virtual Core::MediaTime quickFrameTimeAtOrBefore(const Core::MediaTime& time) = 0;
};

struct VideoSourceOptions {
    int decoderThreads = 0;
    /// The layout of the encoder the frames go to, when a compositor that composes Y'CbCr may write it
    /// (yuv420p, yuv420p10, yuv422p10, yuv444p10): such a compositor is asked for frames in this layout.
    std::optional<PixelFormat> encoderFormat;
    /// Where a composition's decoders come from and go back to between frames; null: a shelf of its own.
    std::shared_ptr<DecoderShelf> decoderShelf{};
    /// How many frames from each jump (`frameAt`) on a composition keeps the decoded source frames of, to compose
    /// them again without decoding (see KeptSourceFrames); 0: none.
    std::int64_t keptFramesAfterJump = 0;
    /// The frames go to viewers, which draw any layout (see VideoCompositionRequest::forViewer).
    bool forViewer = false;
};

/// Null when the asset has no video track. Throws MediaError when the file cannot be opened.
std::unique_ptr<PlaybackVideoSource> makeAssetVideoSource(const MediaAsset& asset, const VideoSourceOptions& options);
/// Null when the composition has no video track.
std::unique_ptr<PlaybackVideoSource> makeCompositionVideoSource(
    std::shared_ptr<const Composition> composition, std::shared_ptr<const VideoComposition> videoComposition,
    const VideoSourceOptions& options);

}  // namespace Platform::Media::Internal
