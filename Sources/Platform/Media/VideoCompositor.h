#pragma once
// The hook through which a composition's frames are composed: for each composition time the player (or
// an exporter) finds the instruction covering it, fetches the source frame of every track the
// instruction names, and asks the compositor for the composed frame.
//
// An instruction is a plan for one span of composition time. The media layer reads only its time range
// and the tracks whose source frames it needs; a compositor derives its own instruction type with
// whatever else it needs (layers, effects, transitions) and recognises it with dynamic_cast.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaTimeRange.h"
#include "Platform/Media/PixelFormat.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media {

class VideoCompositionInstruction {
public:
    VideoCompositionInstruction(MediaTimeRange timeRange, std::vector<CompositionTrackID> requiredSourceTrackIDs)
        : timeRange_(timeRange), requiredSourceTrackIDs_(std::move(requiredSourceTrackIDs)) {}
    virtual ~VideoCompositionInstruction() = default;

    /// Frames whose composition time lies in this range are composed with this instruction.
    const MediaTimeRange& timeRange() const { return timeRange_; }
    /// The tracks whose source frames each request carries, in the order given (duplicates allowed).
    const std::vector<CompositionTrackID>& requiredSourceTrackIDs() const { return requiredSourceTrackIDs_; }

private:
    MediaTimeRange timeRange_;
    std::vector<CompositionTrackID> requiredSourceTrackIDs_;
};

/// One frame to compose.
struct VideoCompositionRequest {
    Core::MediaTime compositionTime;
    /// The instruction whose range holds the time; null when none does.
    std::shared_ptr<const VideoCompositionInstruction> instruction;
    /// The instruction's required tracks, each once, in order of first mention.
    std::vector<CompositionTrackID> sourceTrackIDs;
    /// A frame for each source track that has media at the time, in the compositor's source format.
    std::vector<std::pair<CompositionTrackID, VideoFrame>> sourceFrames;
    int renderWidth = 0;
    int renderHeight = 0;
    /// The composition's frame duration; invalid when not known.
    Core::MediaTime frameDuration;
    /// Set when the frames go to an encoder that takes this layout (yuv420p, yuv420p10, yuv422p10 or yuv444p10): a
    /// compositor that composes Y'CbCr may then answer in it (BT.709, limited range); others ignore it.
    std::optional<PixelFormat> preferredOutputFormat;
    /// Set when the frame goes to a viewer (playback), which draws any layout: a compositor may then answer a frame
    /// nothing alters with the source frame as decoded, the very frame an encoder taking its layout is given.
    bool forViewer = false;

    /// The source frame of `track`, or null when the track has none at this time.
    const VideoFrame* sourceFrame(CompositionTrackID track) const;
};

class VideoCompositor {
public:
    virtual ~VideoCompositor() = default;
    /// The layout source frames are delivered in.
    virtual PixelFormat sourcePixelFormat() const { return PixelFormat::bgra8; }
    /// True when source frames decoded as planar Y'CbCr (any depth and chroma layout, with or without alpha) or as
    /// RGB of 16-bit words may be handed over as they are (instead of in `sourcePixelFormat`) and
    /// `preferredOutputFormat` is honoured.
    virtual bool composesYCbCr() const { return false; }
    /// The composed frame for `request`; its time and duration are set by the caller. Throw (any
    /// std::exception) to report a frame that cannot be composed: the player then keeps showing the
    /// previous frame. One compositor object is called from one thread at a time.
    virtual VideoFrame compose(const VideoCompositionRequest& request) = 0;
};

}  // namespace Platform::Media
