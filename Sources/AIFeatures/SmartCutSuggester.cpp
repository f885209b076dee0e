/*
 * Merges two analyses of one asset, scene cuts and audio peaks, into a single time-ordered list of
 * edit points. Both are gathered as suggestions and sorted, because the merge makes one forward
 * pass and relies on ascending times.
 */
#include "AIFeatures/SmartCutSuggester.h"

#include <algorithm>

#include "AIFeatures/AudioPeaks.h"
#include "AIFeatures/SceneCutDetector.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace AIFeatures {

namespace {

using Reason = EditSuggestion::Reason;

}  // namespace

std::vector<EditSuggestion> SmartCutSuggester::suggestCuts(const Platform::Media::MediaAsset& asset,
                                                           const AnalysisControl& control) const {
    // The video pass is the first half of the progress, the audio pass the second.
    std::vector<EditSuggestion> suggestions;
    for (const auto& cut : SceneCutDetector(sceneCutThreshold_).detectCuts(asset, control.part(0, 0.5)))
        suggestions.push_back({cut, Reason::sceneCut, sceneCutConfidence});
    for (const auto& peak : detectAudioPeaks(asset, audioPeakThreshold_, control.part(0.5, 0.5)))
        suggestions.push_back({peak.time, Reason::audioPeak, peak.amplitude});
    // Stability keeps a scene cut ahead of an audio peak at the same time, as the cuts were added
    // first.
    std::stable_sort(suggestions.begin(), suggestions.end(), [](const EditSuggestion& a, const EditSuggestion& b) {
        return Platform::Media::isBefore(a.time, b.time);
    });
    return mergeNearbySuggestions(suggestions);
}

std::vector<EditSuggestion> SmartCutSuggester::mergeNearbySuggestions(const std::vector<EditSuggestion>& sorted) const {
    std::vector<EditSuggestion> merged;
    std::size_t first = 0;
    while (first < sorted.size()) {
        const double groupStart = Platform::Media::toSeconds(sorted[first].time);
        bool hasSceneCut = false, hasAudioPeak = false;
        float confidence = sorted[first].confidence;
        std::size_t next = first;
        for (; next < sorted.size(); ++next) {
            // The distance is measured from the group's first point, so close points cannot chain.
            // With an interval of 0.5, points at 1.0, 1.4 and 1.6 give groups {1.0, 1.4} and
            // {1.6}. The test on next lets the first point always join, so the outer loop advances
            // even for a negative interval.
            if (next > first && Platform::Media::toSeconds(sorted[next].time) - groupStart > minimumInterval_) break;
            hasSceneCut |= sorted[next].reason == Reason::sceneCut;
            hasAudioPeak |= sorted[next].reason == Reason::audioPeak;
            confidence = std::max(confidence, sorted[next].confidence);
        }
        EditSuggestion suggestion{sorted[first].time, sorted[first].reason, confidence};
        if (hasSceneCut && hasAudioPeak) {
            suggestion.reason = Reason::combined;
            // A group from suggestCuts holds a cut of 0.9, so 0.9 × 1.2 = 1.08 is capped to 1;
            // lower inputs given directly to the merge, such as 0.5, become 0.6.
            suggestion.confidence = std::min(confidence * 1.2f, 1.0f);
        } else if (hasSceneCut) {
            suggestion.reason = Reason::sceneCut;
        } else if (hasAudioPeak) {
            suggestion.reason = Reason::audioPeak;
        }
        merged.push_back(suggestion);
        first = next;
    }
    return merged;
}

}  // namespace AIFeatures
