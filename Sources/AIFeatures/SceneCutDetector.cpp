#include "AIFeatures/SceneCutDetector.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "AIFeatures/FrameLumaHistogram.h"
#include "AIFeatures/MediaProgress.h"
#include "Platform/Core/SystemProcessors.h"
#include "Platform/Media/VideoDecoder.h"

namespace AIFeatures {

using Platform::Core::MediaTime;
using Platform::Media::PixelFormat;

// Frame-threaded decoding keeps one frame per thread in flight, and a frame waits for the rows of the frames it
// refers to. With as many frames as CPUs and one more (FFmpeg's own choice), a thread waiting on its reference often
// leaves a CPU idle (an eighth of two CPUs' time on 1080p H.264); with four frames more than CPUs there is nearly
// always another frame to work on. Measured on two CPUs: 6 threads take about a tenth less wall time than 3.
int SceneCutDetector::decodingThreads() { return std::min(Platform::Core::usableProcessorCount() + 4, 16); }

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
    // Frames come as decoded, with no conversion: luma is counted from the Y' plane. The decoder decodes the next
    // frames on its own threads while this one counts, as the ffmpeg command line filters while its decoder works on
    // (a pipeline stage on further threads measured slower on two cores).
    Platform::Media::VideoDecoderOptions options;
    options.failOnDamage = true;
    options.threadCount = decodingThreads();
    Platform::Media::VideoDecoder decoder(asset.path(), options);
    const MediaProgress progress(control, info->duration);

    std::vector<MediaTime> cuts;
    std::optional<LumaHistogram> previous;
    Platform::Media::FrameConverter converter;
    while (true) {
        control.checkpoint();
        std::optional<Platform::Media::VideoFrame> frame = decoder.nextFrame();
        if (!frame) break;
        const LumaHistogram histogram = frameLumaHistogram(*frame, converter);
        if (previous && correlate(*previous, histogram) < threshold_) cuts.push_back(frame->time);
        previous = histogram;
        progress.reach(frame->time);
    }
    return cuts;
}

}  // namespace AIFeatures
