#pragma once
// Internal to Platform/Media: turns decoded pictures into the pictures a viewer is shown, through one
// libavfilter graph: an interlaced picture is deinterlaced with FFmpeg's motion-adaptive `bwdif` (one
// progressive frame per frame, at the stream's own rate), then the picture is turned upright by the track's
// rotation (a quarter turn either way, or a half turn). A progressive stream shown as stored passes straight
// through: no graph, no delay.
//
// A picture is interlaced when its decoder flags it so, in the field order the stream gives; a codec whose
// pictures never say leaves it to the container's field order. Once one interlaced picture was seen, every
// later graph deinterlaces (progressive pictures pass through `bwdif` untouched), so a frame is the same
// whether it was reached by decoding on or after a seek.
//
// The deinterlacer needs the picture after the current one, so pictures come out one behind until `finish`.
// A picture that comes out keeps the timestamp, duration, key-frame flag and colour of the decoded picture it
// was made from; its sample aspect ratio is the stored one, turned with the picture. A graph that cannot be
// built (a picture too small for `bwdif`) lets pictures through as decoded rather than fail the decoding.
// One filter serves one thread at a time.

#include <deque>
#include <memory>

#include "Platform/Media/Internal/FFmpegHandles.h"

namespace Platform::Media::Internal {

class PictureFilter {
public:
    /// `clockwiseRotation` (0, 90, 180 or 270) is the turn pictures are given; `threadCount` the graph's
    /// threads (0: as many as the machine has).
    PictureFilter(const AVStream& stream, int clockwiseRotation, int threadCount);
    ~PictureFilter();
    PictureFilter(const PictureFilter&) = delete;
    PictureFilter& operator=(const PictureFilter&) = delete;

    /// Hands over the next decoded picture in presentation order.
    void push(FrameHandle picture);
    /// The next picture to show; null while none is ready.
    FrameHandle take();
    /// No more pictures follow: lets out those still held. False when there was nothing to let out.
    bool finish();
    /// Forgets every picture held (after a seek); what was learnt of the stream stays.
    void reset();

    /// True once a picture of the stream was interlaced.
    bool hasSeenInterlacedPictures() const { return seenInterlaced_; }

private:
    struct Graph;
    struct Kept {
        std::int64_t pts;
        std::int64_t duration;
        int keyFrame;
        AVColorSpace colorspace;
        AVColorRange range;
        AVColorPrimaries primaries;
        AVColorTransferCharacteristic transfer;
    };

    void markFieldOrder(AVFrame& picture);
    bool fits(const AVFrame& picture) const;
    void build(const AVFrame& picture);
    void collect();
    void closeGraph();

    int rotation_;
    int threadCount_;
    AVRational timeBase_;
    AVFieldOrder containerOrder_;
    bool codecSaysFields_;
    bool seenInterlaced_ = false;
    bool graphFailed_ = false;
    std::unique_ptr<Graph> graph_;
    std::deque<Kept> inGraph_;  // what each picture inside the graph came with, oldest first
    std::deque<FrameHandle> ready_;
};

}  // namespace Platform::Media::Internal
