#pragma once
// AIFeaturesAPI: media analysis for the editor — scene cuts, edit suggestions, highlights and transcription of
// media files, the word index of transcribed clips, object trackers and faces in single frames.
//
// File analyses run on the facade's two workers and return to the main executor with their result; their progress
// (0 to 1) reaches `progress` on the main executor too, and a stop requested on `cancellation` ends them with
// AIFeatures::AnalysisCancelled. Several analyses may run at once. Every threshold comes from the caller. Errors of
// the media layer, the recogniser or the vision layer reach the caller unchanged; a file without a video track has
// no scene cuts.
//
// The word index lives as long as the facade and may be used from any thread; trackers and faces are synchronous.

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "AIFeatures/ClipTranscriber.h"
#include "AIFeatures/EditSuggestion.h"
#include "AIFeatures/FaceAnalyzer.h"
#include "AIFeatures/ObjectTracking.h"
#include "AIFeatures/SearchableTimeline.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"

namespace OrvantaAPI {

class AIFeaturesAPI {
public:
    /// Called on the main executor with the share of an analysis done, 0 to 1.
    using Progress = std::function<void(double)>;

    AIFeaturesAPI();
    ~AIFeaturesAPI();
    AIFeaturesAPI(const AIFeaturesAPI&) = delete;
    AIFeaturesAPI& operator=(const AIFeaturesAPI&) = delete;

    Platform::Core::Task<std::vector<Platform::Core::MediaTime>> detectSceneCuts(std::filesystem::path url,
                                                                                 float threshold,
                                                                                 Progress progress = {},
                                                                                 std::stop_token cancellation = {});
    Platform::Core::Task<std::vector<AIFeatures::EditSuggestion>> suggestEditPoints(
        std::filesystem::path url, double minimumInterval, float audioPeakThreshold, float sceneCutThreshold,
        Progress progress = {}, std::stop_token cancellation = {});
    Platform::Core::Task<std::vector<AIFeatures::Highlight>> detectHighlights(std::filesystem::path url,
                                                                              double windowDuration,
                                                                              float scoreThreshold,
                                                                              Progress progress = {},
                                                                              std::stop_token cancellation = {});

    /// The speech of the file; not added to the word index. `grammar`: a JSGF file restricting the words.
    Platform::Core::Task<AIFeatures::TranscriptionResult> transcribe(std::filesystem::path url, std::string locale,
                                                                     Progress progress = {},
                                                                     std::stop_token cancellation = {},
                                                                     std::filesystem::path grammar = {});
    /// True when speech recognition may be used (always, here).
    bool requestTranscriptionAuthorization() const;

    void indexTranscription(const Platform::Core::Uuid& clipID,
                            const std::vector<AIFeatures::TranscriptionSegment>& segments);
    void removeClipFromIndex(const Platform::Core::Uuid& clipID);
    std::vector<AIFeatures::SearchHit> search(std::string_view query) const;
    std::size_t indexedWordCount() const;

    std::unique_ptr<AIFeatures::ObjectTracker> createObjectTracker(bool accurate, float minimumConfidence) const;
    std::unique_ptr<AIFeatures::MultiObjectTracker> createMultiObjectTracker(bool accurate,
                                                                             float minimumConfidence) const;
    std::vector<AIFeatures::FaceInfo> detectFaces(const Platform::Vision::FrameView& frame) const;
    std::vector<AIFeatures::FaceQuality> detectFaceQuality(const Platform::Vision::FrameView& frame) const;

private:
    template <class Result, class Analysis>
    Platform::Core::Task<Result> runOnWorker(Analysis analysis, Progress progress, std::stop_token cancellation);

    AIFeatures::SearchableTimeline searchTimeline_;
    std::unique_ptr<Platform::Core::ThreadPool> workers_;
};

}  // namespace OrvantaAPI
