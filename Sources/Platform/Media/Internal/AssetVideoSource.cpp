#include <mutex>
#include <thread>

#include "Platform/Media/Internal/KeyFrameTimes.h"
#include "Platform/Media/Internal/PlaybackVideoSource.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Platform/Media/VideoDecoder.h"

namespace Platform::Media::Internal {
namespace {

using Core::MediaTime;

// The key frame times, found by a thread of their own the first time they are asked for: reading a long
// file's packets takes a while, and until then exact frames serve.
class KeyFrameScan {
public:
    explicit KeyFrameScan(std::filesystem::path path) : path_(std::move(path)) {}

    // The key frame at or before `time` when known; `time` itself otherwise.
    MediaTime quickTimeAtOrBefore(const MediaTime& time) {
        if (!scanner_.joinable())
            scanner_ = std::jthread([this](std::stop_token stop) {
                std::vector<MediaTime> found;
                try {
                    found = scanKeyFrameTimes(path_, 0, stop);
                } catch (const MediaError&) {
                }
                std::lock_guard lock(mutex_);
                times_ = std::move(found);
            });
        std::lock_guard lock(mutex_);
        if (!times_ || times_->empty()) return time;
        const MediaTime* key = keyFrameAtOrBefore(*times_, time);
        return key ? *key : MediaTime(0, 1);
    }

private:
    std::filesystem::path path_;
    std::mutex mutex_;
    std::optional<std::vector<MediaTime>> times_;  // guarded by mutex_
    std::jthread scanner_;                         // last: stopped and joined before the rest goes away
};

class AssetVideoSource final : public PlaybackVideoSource {
public:
    AssetVideoSource(const MediaAsset& asset, const VideoSourceOptions& options)
        : decoder_(asset.path(), VideoDecoderOptions{0, std::nullopt, options.decoderThreads}),
          keyFrames_(asset.path()) {
        // As probing found it: up to the end of the last frame, which the track may state as where it starts.
        end_ = asset.info()->videoTracks.front().duration;
        if (!end_.isNumeric()) end_ = asset.info()->duration;
        const FrameRate rate = decoder_.track().frameRate;
        fallbackDuration_ = rate.isKnown() ? MediaTime(rate.denominator, rate.numerator) : MediaTime(1, 30);
    }

    MediaTime end() const override { return end_; }

    VideoFrame frameAt(const MediaTime& time) override { return completed(decoder_.frameAt(time)); }

    std::optional<VideoFrame> nextFrame() override {
        std::optional<VideoFrame> frame = decoder_.nextFrame();
        if (frame) *frame = completed(std::move(*frame));
        return frame;
    }

    MediaTime quickFrameTimeAtOrBefore(const MediaTime& time) override { return keyFrames_.quickTimeAtOrBefore(time); }

private:
    // Every frame the player handles has a duration, so it can tell when the next one is due.
    VideoFrame completed(VideoFrame frame) const {
        if (!frame.duration.isNumeric() || frame.duration.value <= 0) frame.duration = fallbackDuration_;
        return frame;
    }

    VideoDecoder decoder_;
    KeyFrameScan keyFrames_;
    MediaTime end_;
    MediaTime fallbackDuration_;
};

}  // namespace

std::unique_ptr<PlaybackVideoSource> makeAssetVideoSource(const MediaAsset& asset, const VideoSourceOptions& options) {
    if (asset.info()->videoTracks.empty()) return nullptr;
    return std::make_unique<AssetVideoSource>(asset, options);
}

}  // namespace Platform::Media::Internal
