#pragma once
// SceneCutDetector: finds the hard cuts of a video — the frames whose luma distribution differs sharply from
// the frame before.
//
// Every frame of the asset's first video track is read in presentation order at its own size; the luma
// histograms of consecutive frames (FrameLumaHistogram.h: from the Y' plane of Y'CbCr frames, binned as the
// grey of each level in BGRA would be; from the pixels of RGB frames as BGRA) are compared by cosine similarity
// (LumaHistogram.h), and a frame whose similarity to its predecessor is below `threshold` (strictly) is a cut. A cut's
// time is the frame's own presentation time in the track's timescale. The first frame is never a cut.
//
// An asset without a video track gives no cuts. A file that cannot be read or decoded to its end (damaged,
// truncated) throws Platform::Media::MediaError: no cuts means the whole track was read. Cancellation through
// the control throws AnalysisCancelled. Synchronous: call it from a worker. The detector is an immutable value.

#include <vector>

#include "AIFeatures/AnalysisControl.h"
#include "AIFeatures/LumaHistogram.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/VideoFrame.h"

namespace AIFeatures {

class SceneCutDetector {
public:
    static constexpr int binCount = lumaBinCount;

    explicit SceneCutDetector(float threshold) : threshold_(threshold) {}
    float threshold() const { return threshold_; }

    std::vector<Platform::Core::MediaTime> detectCuts(const Platform::Media::MediaAsset& asset,
                                                      const AnalysisControl& control = {}) const;

    /// The luma histogram of a bgra8 frame; throws std::invalid_argument for any other pixel format.
    static LumaHistogram computeHistogram(const Platform::Media::VideoFrame& frame);

    /// The decoding threads `detectCuts` asks for on this process's CPUs (a benchmark gives its peer as many).
    static int decodingThreads();

private:
    float threshold_;
};

}  // namespace AIFeatures
