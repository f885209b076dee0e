#include "AIFeatures/SceneCutDetector.h"

#include <optional>
#include <stdexcept>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "AIFeatures/MediaProgress.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoDecoder.h"

namespace AIFeatures {

using Platform::Core::MediaTime;
using Platform::Media::PixelFormat;

namespace {

constexpr std::size_t framesPerBatch = 8;

}  // namespace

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
    // Frames are decoded as they are stored and converted to BGRA and counted a batch at a time on several
    // threads: the conversion and the histograms cost more than decoding.
    Platform::Media::VideoDecoderOptions options;
    options.failOnDamage = true;
    Platform::Media::VideoDecoder decoder(asset.path(), options);
    const MediaProgress progress(control, info->duration);
    tbb::enumerable_thread_specific<Platform::Media::FrameConverter> converters;

    std::vector<MediaTime> cuts;
    std::optional<LumaHistogram> previous;
    std::vector<Platform::Media::VideoFrame> batch;
    std::vector<LumaHistogram> histograms;
    bool ended = false;
    while (!ended) {
        control.checkpoint();
        batch.clear();
        while (batch.size() < framesPerBatch) {
            std::optional<Platform::Media::VideoFrame> frame = decoder.nextFrame();
            if (!frame) {
                ended = true;
                break;
            }
            batch.push_back(std::move(*frame));
        }
        histograms.resize(batch.size());
        tbb::parallel_for(std::size_t{0}, batch.size(), [&](std::size_t i) {
            const Platform::Media::VideoFrame& frame = batch[i];
            histograms[i] = computeHistogram(
                frame.format() == PixelFormat::bgra8 || frame.isEmpty()
                    ? frame
                    : converters.local().convert(frame, PixelFormat::bgra8, frame.width(), frame.height()));
        });
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (previous && correlate(*previous, histograms[i]) < threshold_) cuts.push_back(batch[i].time);
            previous = histograms[i];
        }
        if (!batch.empty()) progress.reach(batch.back().time);
    }
    return cuts;
}

}  // namespace AIFeatures
