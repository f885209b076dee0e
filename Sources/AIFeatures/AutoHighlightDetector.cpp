/*
 * Scores fixed-length windows of a media file by how densely scene cuts fall in them.
 * detectHighlights needs the asset: it reads the duration, runs the cut detector and converts the
 * cuts to seconds. highlightsFromCuts then works on plain numbers alone, so it can be called
 * without any media. The same control serves both stages, but only the cut detection can report
 * progress; the window loop just checks for cancellation.
 */
#include "AIFeatures/AutoHighlightDetector.h"

#include <algorithm>
#include <cmath>

#include "AIFeatures/SceneCutDetector.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace AIFeatures {

namespace {

using Platform::Core::MediaTime;

constexpr std::int32_t highlightTimescale = 600;
// Cuts per second at which a window scores 1.
constexpr float fullScoreDensity = 0.6f;
// Window counts beyond this are refused: a window length this small is not a request for highlights.
constexpr double maxWindowCount = 9.2e18;

}  // namespace

std::string AutoHighlightDetector::label(std::int64_t cutCount) {
    return "High activity (" + std::to_string(cutCount) + " cuts)";
}

std::vector<Highlight> AutoHighlightDetector::detectHighlights(const Platform::Media::MediaAsset& asset,
                                                               const AnalysisControl& control) const {
    const MediaTime duration = asset.info()->duration;
    const double seconds = duration.isNumeric() ? Platform::Media::toSeconds(duration) : 0.0;
    // Written as a negation so that NaN is turned away along with zero and negative lengths.
    if (!(seconds > 0)) return {};
    std::vector<double> cutSeconds;
    for (const auto& cut : SceneCutDetector(sceneCutThreshold).detectCuts(asset, control))
        cutSeconds.push_back(Platform::Media::toSeconds(cut));
    return highlightsFromCuts(seconds, cutSeconds, control);
}

std::vector<Highlight> AutoHighlightDetector::highlightsFromCuts(double durationSeconds,
                                                                 const std::vector<double>& cutSeconds,
                                                                 const AnalysisControl& control) const {
    if (!(durationSeconds > 0) || !(windowDuration_ > 0) || !std::isfinite(windowDuration_)) return {};
    const double windowCount = std::ceil(durationSeconds / windowDuration_);
    // The limit lies just under 2^63, about 9.22e18, so the cast to a 64-bit integer below stays
    // in range; an infinite count fails here too.
    if (!(windowCount < maxWindowCount)) return {};
    std::vector<Highlight> highlights;
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(windowCount); ++k) {
        // The first window checks as well, so a request already cancelled stops before any
        // counting.
        if (k % 4096 == 0) control.checkpoint();
        // Multiplying by the index, rather than adding up lengths, keeps rounding errors from
        // accumulating over many windows.
        const double start = windowDuration_ * static_cast<double>(k);
        const double end = std::min(durationSeconds, start + windowDuration_);
        // The interval is half open: with 5-second windows a cut at 10.0 belongs to the window
        // starting at 10, not to the one ending there.
        const auto cuts =
            std::count_if(cutSeconds.begin(), cutSeconds.end(), [&](double t) { return start <= t && t < end; });
        // Three cuts in a 10-second window are 0.3 per second, which gives 0.3 / 0.6 = 0.5; six or
        // more reach the cap of 1.
        const float score =
            std::min(static_cast<float>(cuts) / static_cast<float>(windowDuration_) / fullScoreDensity, 1.0f);
        if (score >= scoreThreshold_)
            highlights.push_back(
                {Platform::Media::MediaTimeRange::fromStartToEnd(MediaTime::fromSeconds(start, highlightTimescale),
                                                                 MediaTime::fromSeconds(end, highlightTimescale)),
                 score, label(cuts)});
    }
    return highlights;
}

}  // namespace AIFeatures
