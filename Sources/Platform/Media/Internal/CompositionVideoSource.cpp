#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "Platform/Core/IntegerMath.h"
#include "Platform/Media/DecoderShelf.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/Internal/KeptSourceFrames.h"
#include "Platform/Media/Internal/PlaybackVideoSource.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Platform/Media/VideoDecoder.h"

namespace Platform::Media::Internal {
namespace {

using Core::MediaTime;

// Decoders of the segments' media, one per asset track, taken from the shelf on first use in a frame and
// given back once the frame is composed, so a source replacing this one finds them there, positioned where
// this one left them. A file that fails to open is remembered, so its layers are left out without retrying
// on every frame.
class SegmentDecoders {
public:
    SegmentDecoders(int decoderThreads, std::shared_ptr<DecoderShelf> shelf)
        : decoderThreads_(decoderThreads),
          shelf_(shelf ? std::move(shelf) : std::make_shared<DecoderShelf>(std::numeric_limits<std::size_t>::max())) {}
    ~SegmentDecoders() { giveBack(); }
    SegmentDecoders(const SegmentDecoders&) = delete;
    SegmentDecoders& operator=(const SegmentDecoders&) = delete;

    /// Gives the decoders this frame used back to the shelf.
    void giveBack() {
        std::vector<DecoderShelf::Lent> used;
        for (auto it = decoders_.begin(); it != decoders_.end();) {
            if (it->second.lent.decoder) {
                used.push_back(std::move(it->second.lent));
                it = decoders_.erase(it);
            } else {
                ++it;  // a failure stays remembered
            }
        }
        if (!used.empty()) shelf_->giveBack(std::move(used), user_);
    }

    /// The segment's frame for the composition frame starting at `compositionTime`, `frameDuration` long.
    std::optional<VideoFrame> frameAt(const CompositionSegment& segment, const MediaTime& compositionTime,
                                      const MediaTime& frameDuration) {
        if (!segment.asset) return std::nullopt;
        VideoDecoder* decoder = decoderFor(segment);
        if (!decoder) return std::nullopt;
        MediaTime sourceTime = segment.sourceTime(compositionTime);
        const auto track = probedTrack(segment);
        // A variable-rate source's frames come off the grid (a phone's clock wobbles by a tick): each shows from the
        // frame its time rounds to, so one due within half a frame after this frame's start is shown here already.
        if (track && track->isVariableFrameRate) {
            const MediaTime instant(1, nanosecondTimescale);
            const MediaTime nearest =
                subtract(segment.sourceTime(add(compositionTime, multiplyByRatio(frameDuration, 1, 2))), instant);
            const MediaTime lastInRange =
                subtract(segment.sourceRange.end(), instant);  // not a frame the clip cuts off
            if (nearest.isNumeric() && isBefore(sourceTime, nearest))
                sourceTime = laterOf(sourceTime, earlierOf(nearest, lastInRange));
        }
        // A source range running past the end of its media shows the last frame: the track's length as probing
        // found it (up to the end of its last frame, which a variable-rate file may state as where that frame
        // starts), or the decoder's when the asset was not probed.
        const MediaTime trackEnd = track ? track->duration : decoder->track().duration;
        if (trackEnd.isNumeric() && !isBefore(sourceTime, trackEnd))
            sourceTime = subtract(trackEnd, MediaTime(1, nanosecondTimescale));
        try {
            return decoder->frameAt(laterOf(sourceTime, MediaTime(0, 1)));
        } catch (const MediaError&) {
            return std::nullopt;
        }
    }

private:
    using Key = std::pair<const MediaAsset*, int>;

    // The segment's track as probing found it; nothing when its asset was not probed.
    static std::shared_ptr<const VideoTrackInfo> probedTrack(const CompositionSegment& segment) {
        if (!segment.asset->isProbed()) return nullptr;
        auto info = segment.asset->info();
        if (segment.sourceTrack < 0 || segment.sourceTrack >= static_cast<int>(info->videoTracks.size()))
            return nullptr;
        const VideoTrackInfo* track = &info->videoTracks[static_cast<std::size_t>(segment.sourceTrack)];
        return {std::move(info), track};
    }

    VideoDecoder* decoderFor(const CompositionSegment& segment) {
        const Key key{segment.asset.get(), segment.sourceTrack};
        if (const auto found = decoders_.find(key); found != decoders_.end()) return found->second.lent.decoder.get();
        Entry entry{segment.asset, {}};
        try {
            entry.lent = shelf_->take(segment.asset->path(),
                                      VideoDecoderOptions{segment.sourceTrack, std::nullopt, decoderThreads_}, user_);
        } catch (const MediaError&) {
            // Remembered as failed (no decoder).
        }
        return decoders_.emplace(key, std::move(entry)).first->second.lent.decoder.get();
    }

    struct Entry {
        std::shared_ptr<const MediaAsset> asset;  // keeps the key's pointer meaningful
        DecoderShelf::Lent lent;
    };
    int decoderThreads_;
    std::shared_ptr<DecoderShelf> shelf_;
    std::uint64_t user_ = DecoderShelf::newUser();
    std::map<Key, Entry> decoders_;
};

VideoFrame blackFrame(PixelFormat format, int width, int height) {
    VideoFrame frame = VideoFrame::allocate(format, std::max(width, 2), std::max(height, 2));
    if (isRgb(format)) {
        // Opaque black: set every alpha byte.
        for (int y = 0; y < frame.height(); ++y) {
            std::uint8_t* row = frame.mutableData(0) + static_cast<std::ptrdiff_t>(y) * frame.plane(0).stride;
            for (int x = 0; x < frame.width(); ++x) row[x * 4 + 3] = 255;
        }
    } else {
        // Y'CbCr black: limited-range luma 16, neutral chroma.
        const int high = 1 << (bitsPerComponent(format) - 8);  // deeper samples scale the 8-bit values
        const auto fill = [&](int plane, int value, int planeHeight, int bytesPerRow) {
            for (int y = 0; y < planeHeight; ++y) {
                std::uint8_t* row =
                    frame.mutableData(plane) + static_cast<std::ptrdiff_t>(y) * frame.plane(plane).stride;
                if (high == 1) std::memset(row, value, static_cast<std::size_t>(bytesPerRow));
                else
                    for (int x = 0; x < bytesPerRow / 2; ++x) {
                        const auto sample = static_cast<std::uint16_t>(value * high);
                        std::memcpy(row + x * 2, &sample, 2);
                    }
            }
        };
        const int bytesPerSample = high == 1 ? 1 : 2;
        fill(0, 16, frame.height(), frame.width() * bytesPerSample);
        if (format == PixelFormat::nv12) {
            fill(1, 128, (frame.height() + 1) / 2, ((frame.width() + 1) / 2) * 2);
        } else {
            const int chromaWidth = hasHalfWidthChroma(format) ? (frame.width() + 1) / 2 : frame.width();
            const int chromaHeight = hasHalfHeightChroma(format) ? (frame.height() + 1) / 2 : frame.height();
            fill(1, 128, chromaHeight, chromaWidth * bytesPerSample);
            fill(2, 128, chromaHeight, chromaWidth * bytesPerSample);
        }
    }
    return frame;
}

class CompositionVideoSource final : public PlaybackVideoSource {
public:
    CompositionVideoSource(std::shared_ptr<const Composition> composition,
                           std::shared_ptr<const VideoComposition> video, const VideoSourceOptions& options)
        : composition_(std::move(composition)),
          video_(std::move(video)),
          decoders_(options.decoderThreads, options.decoderShelf),
          kept_(options.keptFramesAfterJump),
          encoderFormat_(options.encoderFormat),
          forViewer_(options.forViewer) {
        frameDuration_ = video_ && video_->frameDuration.isNumeric() && video_->frameDuration.value > 0
                             ? video_->frameDuration
                             : naturalFrameDuration();
        end_ = composition_->duration();
        if (video_ && video_->makeCompositor) compositor_ = video_->makeCompositor();
    }

    MediaTime end() const override { return end_; }

    VideoFrame frameAt(const MediaTime& time) override {
        nextIndex_ = frameIndexAt(time);
        kept_.jumpTo(nextIndex_);
        return composeFrame(nextIndex_++);
    }

    std::optional<VideoFrame> nextFrame() override {
        if (!isBefore(frameStart(nextIndex_), end_)) return std::nullopt;
        return composeFrame(nextIndex_++);
    }

    MediaTime quickFrameTimeAtOrBefore(const MediaTime& time) override { return frameStart(frameIndexAt(time)); }

private:
    MediaTime naturalFrameDuration() const {
        for (const CompositionTrack* track : composition_->tracks(MediaKind::video))
            for (const CompositionSegment& segment : track->segments) {
                if (!segment.asset) continue;
                try {
                    const auto info = segment.asset->info();
                    if (segment.sourceTrack < static_cast<int>(info->videoTracks.size())) {
                        const FrameRate rate =
                            info->videoTracks[static_cast<std::size_t>(segment.sourceTrack)].frameRate;
                        if (rate.isKnown()) return MediaTime(rate.denominator, rate.numerator);
                    }
                } catch (const MediaError&) {
                }
            }
        return MediaTime(1, 30);
    }

    std::int64_t frameIndexAt(const MediaTime& time) const {
        // floor(time / frameDuration) in exact integers.
        const Core::Int128 numerator = static_cast<Core::Int128>(time.value) * frameDuration_.timescale;
        const Core::Int128 denominator = static_cast<Core::Int128>(time.timescale) * frameDuration_.value;
        return static_cast<std::int64_t>(Core::divideFloor(numerator, denominator));
    }
    MediaTime frameStart(std::int64_t index) const { return multiplyByRatio(frameDuration_, index, 1); }

    VideoFrame composeFrame(std::int64_t index) {
        const MediaTime time = frameStart(index);
        kept_.composing(index);
        VideoFrame frame = video_ ? composeWithInstructions(time, index) : topmostLayer(time, index);
        decoders_.giveBack();
        frame.time = time;
        frame.duration = frameDuration_;
        return frame;
    }

    // Without a video composition: the last-added video track with media at the time.
    VideoFrame topmostLayer(const MediaTime& time, std::int64_t index) {
        const auto tracks = composition_->tracks(MediaKind::video);
        for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
            if (const CompositionSegment* segment = (*it)->segmentAt(time))
                if (std::optional<VideoFrame> frame = sourceFrame(*segment, (*it)->id, time, index)) {
                    lastSize_ = {frame->width(), frame->height()};
                    return *frame;
                }
        return blackFrame(PixelFormat::yuv420p, lastSize_.first, lastSize_.second);
    }

    VideoFrame composeWithInstructions(const MediaTime& time, std::int64_t index) {
        if (video_->precomposedFrame)
            if (std::optional<VideoFrame> ready = video_->precomposedFrame(*composition_, *video_, time)) return *ready;
        VideoCompositionRequest request;
        request.compositionTime = time;
        request.instruction = video_->instructionAt(time);
        request.renderWidth = video_->renderWidth;
        request.renderHeight = video_->renderHeight;
        request.frameDuration = frameDuration_;
        const PixelFormat sourceFormat = compositor_ ? compositor_->sourcePixelFormat() : PixelFormat::bgra8;
        // Decoded planar Y'CbCr frames go to such a compositor as they are: it reads Y'CbCr itself, at the source's
        // depth (alpha planes too; a frame without one is opaque, so the layers under it are not drawn), and writes
        // the encoder's layout. So does RGB of 16-bit words (deep RGB sources), which it reads at that depth.
        const bool ycbcr = compositor_ && compositor_->composesYCbCr();
        if (ycbcr && encoderFormat_) request.preferredOutputFormat = encoderFormat_;
        request.forViewer = forViewer_ && !encoderFormat_;
        if (request.instruction)
            for (const CompositionTrackID id : request.instruction->requiredSourceTrackIDs()) {
                if (std::find(request.sourceTrackIDs.begin(), request.sourceTrackIDs.end(), id) !=
                    request.sourceTrackIDs.end())
                    continue;
                request.sourceTrackIDs.push_back(id);
                const CompositionTrack* track = composition_->track(id);
                const CompositionSegment* segment = track ? track->segmentAt(time) : nullptr;
                if (!segment) continue;
                if (std::optional<VideoFrame> frame = sourceFrame(*segment, id, time, index)) {
                    const bool keepsDepth =
                        ycbcr && (isPlanarYCbCr(frame->format()) || frame->format() == PixelFormat::rgba64);
                    if (compositor_ && frame->format() != sourceFormat && !keepsDepth)
                        *frame = converter_.convert(*frame, sourceFormat, frame->width(), frame->height());
                    request.sourceFrames.emplace_back(id, std::move(*frame));
                }
            }
        if (compositor_) {
            VideoFrame composed = compositor_->compose(request);
            if (video_->composedFrame) video_->composedFrame(*composition_, *video_, time, composed);
            return composed;
        }
        if (!request.sourceFrames.empty()) return request.sourceFrames.front().second;
        return blackFrame(sourceFormat, video_->renderWidth, video_->renderHeight);
    }

    // The frame of a layer as decoded: kept from composing the same frame before, else from its decoder.
    std::optional<VideoFrame> sourceFrame(const CompositionSegment& segment, CompositionTrackID track,
                                          const MediaTime& time, std::int64_t index) {
        if (std::optional<VideoFrame> kept = kept_.find(index, track)) return kept;
        std::optional<VideoFrame> frame = decoders_.frameAt(segment, time, frameDuration_);
        if (frame) kept_.keep(index, track, *frame);
        return frame;
    }

    std::shared_ptr<const Composition> composition_;
    std::shared_ptr<const VideoComposition> video_;
    std::shared_ptr<VideoCompositor> compositor_;
    SegmentDecoders decoders_;
    KeptSourceFrames kept_;
    FrameConverter converter_;
    MediaTime frameDuration_;
    MediaTime end_;
    std::int64_t nextIndex_ = 0;
    std::pair<int, int> lastSize_{16, 16};
    std::optional<PixelFormat> encoderFormat_;
    bool forViewer_ = false;
};

}  // namespace

std::unique_ptr<PlaybackVideoSource> makeCompositionVideoSource(
    std::shared_ptr<const Composition> composition, std::shared_ptr<const VideoComposition> videoComposition,
    const VideoSourceOptions& options) {
    if (!composition || composition->tracks(MediaKind::video).empty()) return nullptr;
    return std::make_unique<CompositionVideoSource>(std::move(composition), std::move(videoComposition), options);
}

}  // namespace Platform::Media::Internal
