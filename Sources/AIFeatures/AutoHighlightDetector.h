#pragma once
// AutoHighlightDetector: the windows of a media file with many scene cuts.
//
// The asset's duration D is cut into windows of `windowDuration` seconds from 0 (the last one ends at D and
// may be shorter). A window's score is its number of cuts (those at or after its start and before its end,
// found with the fixed similarity threshold 0.35) ÷ `windowDuration` ÷ 0.6, at most 1, in 32-bit floats — the
// short last window is divided by the full length too. Windows scoring at least `scoreThreshold` are returned
// in order, with times at timescale 600 and the label "High activity (<cuts> cuts)".
//
// No duration, a duration of 0, or a window length that is not positive and finite (or so small that the
// windows cannot be counted) gives no highlights. Errors as SceneCutDetector. Synchronous: call it from a worker.

#include <string>
#include <vector>

#include "AIFeatures/AnalysisControl.h"
#include "AIFeatures/EditSuggestion.h"
#include "Platform/Media/MediaAsset.h"

namespace AIFeatures {

class AutoHighlightDetector {
public:
    AutoHighlightDetector(double windowDuration, float scoreThreshold)
        : windowDuration_(windowDuration), scoreThreshold_(scoreThreshold) {}

    std::vector<Highlight> detectHighlights(const Platform::Media::MediaAsset& asset,
                                            const AnalysisControl& control = {}) const;

    /// The highlights of a media of `durationSeconds` with cuts at `cutSeconds`.
    std::vector<Highlight> highlightsFromCuts(double durationSeconds, const std::vector<double>& cutSeconds,
                                              const AnalysisControl& control = {}) const;

    static constexpr float sceneCutThreshold = 0.35f;
    static std::string label(std::int64_t cutCount);

private:
    double windowDuration_;
    float scoreThreshold_;
};

}  // namespace AIFeatures
