#pragma once
// SmartCutSuggester: suggests edit points from the scene cuts of the video (SceneCutDetector, confidence 0.9)
// and the loud moments of the audio (AudioPeaks.h, confidence = amplitude), sorted by time and merged.
//
// Merging walks the sorted points in groups: a group takes every following point at most `minimumInterval`
// seconds after the group's FIRST point; it becomes one suggestion at that first point's time with the
// group's largest confidence, reason `combined` (confidence × 1.2, at most 1) when it holds a scene cut and an
// audio peak, else `sceneCut` when it holds a scene cut, else `audioPeak`, else the first point's reason.
//
// Reads the video to its end, then the audio; errors as the two analyses. Synchronous: call it from a worker.

#include <vector>

#include "AIFeatures/AnalysisControl.h"
#include "AIFeatures/EditSuggestion.h"
#include "Platform/Media/MediaAsset.h"

namespace AIFeatures {

class SmartCutSuggester {
public:
    SmartCutSuggester(double minimumInterval, float audioPeakThreshold, float sceneCutThreshold)
        : minimumInterval_(minimumInterval),
          audioPeakThreshold_(audioPeakThreshold),
          sceneCutThreshold_(sceneCutThreshold) {}

    std::vector<EditSuggestion> suggestCuts(const Platform::Media::MediaAsset& asset,
                                            const AnalysisControl& control = {}) const;

    /// Merges `sorted` (ordered by time) as described above.
    std::vector<EditSuggestion> mergeNearbySuggestions(const std::vector<EditSuggestion>& sorted) const;

    /// The confidence of every scene-cut suggestion: the float nearest to 0.9.
    static constexpr float sceneCutConfidence = 0.9f;

private:
    double minimumInterval_;
    float audioPeakThreshold_;
    float sceneCutThreshold_;
};

}  // namespace AIFeatures
