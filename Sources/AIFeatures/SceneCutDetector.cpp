#include "AIFeatures/SceneCutDetector.h"

#include <optional>
#include <stdexcept>

#include "AIFeatures/MediaProgress.h"
#include "Platform/Media/VideoDecoder.h"

namespace AIFeatures {

using Platform::Core::MediaTime;
using Platform::Media::PixelFormat;

LumaHistogram SceneCutDetector::computeHistogram(const Platform::Media::VideoFrame& frame) {
    if (frame.isEmpty()) return computeLumaHistogram(nullptr, 0, 0, 0);
    if (frame.format() != PixelFormat::bgra8)
        throw std::invalid_argument("A luma histogram is computed from BGRA frames only.");
    return computeLumaHistogram(frame.plane(0).data, frame.width(), frame.height(), frame.plane(0).stride);
}

std::vector<MediaTime> SceneCutDetector::detectCuts(const Platform::Media::MediaAsset& asset,
                                                    const AnalysisControl& control) const {
    const auto info = asset.info();
    if (info->videoTracks.empty()) return {};
    Platform::Media::VideoDecoderOptions options;
    options.outputFormat = PixelFormat::bgra8;
    options.failOnDamage = true;
    Platform::Media::VideoDecoder decoder(asset.path(), options);
    const MediaProgress progress(control, info->duration);

    std::vector<MediaTime> cuts;
    std::optional<LumaHistogram> previous;
    while (true) {
        control.checkpoint();
        const std::optional<Platform::Media::VideoFrame> frame = decoder.nextFrame();
        if (!frame) break;
        const LumaHistogram histogram = computeHistogram(*frame);
        if (previous && correlate(*previous, histogram) < threshold_) cuts.push_back(frame->time);
        previous = histogram;
        progress.reach(frame->time);
    }
    return cuts;
}

}  // namespace AIFeatures
