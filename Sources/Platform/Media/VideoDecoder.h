#pragma once
// VideoDecoder: decodes one video track of a media file, either frame by frame in presentation order
// (`nextFrame`) or at exact times (`frameAt`): the frame returned for time t is the one whose
// presentation interval [its time, the next frame's time) holds t, whatever the codec's group of
// pictures (long-GOP H.264/HEVC with reordered frames, intra-only ProRes and MJPEG) and for constant and
// variable frame rates. A time before the first frame gives the first frame.
//
// Frames come as the picture is shown: an interlaced picture deinterlaced (FFmpeg's motion-adaptive bwdif,
// one frame per frame; see Internal/PictureFilter.h), turned upright by the track's rotation (the container's
// display matrix, or the one the stream's first picture carries) unless asked not to, and with the pixel
// aspect ratio they are to be shown at (`VideoFrame::pixelAspect`, turned with the picture). The last frame
// is shown for its own duration, also where the track's stated length ends where that frame starts.
//
// Requests moving forward inside one group of pictures decode on from where the decoder is; others seek
// to the key frame before the time and decode up to it. One decoder serves one thread at a time; it opens
// its file on construction and keeps it open until destroyed.

#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/AssetInfo.h"
#include "Platform/Media/PixelFormat.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media {

struct VideoDecoderOptions {
    int videoTrack = 0;  ///< which video track, counted among the video tracks in stream order
    /// The layout frames are delivered in. Nothing: as decoded when it is one of ours, else rgba64 for RGB deeper than
    /// 8 bits and rgba8 for the rest.
    std::optional<PixelFormat> outputFormat{};
    int threadCount = 0;  ///< decoding threads; 0 lets FFmpeg choose
    /// A read error before the end of the file (a truncated file) or a packet the decoder refuses throws
    /// MediaError(decodingFailed) instead of ending the input or being skipped: for analyses, where a damaged
    /// file must not pass for a shorter one.
    bool failOnDamage = false;
    /// False: frames keep the stored orientation (the track still reports its rotation).
    bool appliesRotation = true;
};

class VideoDecoder {
public:
    /// Opens the file and the decoder. Throws MediaError (fileNotFound, refusedSource, unreadableMedia,
    /// noSuchTrack, decodingFailed).
    explicit VideoDecoder(const std::filesystem::path& path, const VideoDecoderOptions& options = {});
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    /// The decoded track, described as probing would (its duration only when the stream states one; its
    /// rotation also from the first picture's display matrix when the container has none).
    const VideoTrackInfo& track() const;

    /// The frame shown at `time`. Throws MediaError(invalidArgument) for a non-numeric time,
    /// MediaError(noFrameAtTime) for a negative time or one at or after the end of the track.
    VideoFrame frameAt(const Core::MediaTime& time);
    /// The next frame in presentation order: the first frame of the track at first, the frame after the
    /// last one returned afterwards (after `seek`, the frame at the sought time). Nothing at the end.
    std::optional<VideoFrame> nextFrame();
    /// Positions the decoder so that `nextFrame` returns the frame at `time`. Throws as `frameAt`.
    void seek(const Core::MediaTime& time);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace Platform::Media
