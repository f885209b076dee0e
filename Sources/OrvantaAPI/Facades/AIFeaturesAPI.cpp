/*
 * Runs media analyses away from the main executor and offers a word index, trackers and face
 * detection as direct calls. The four file analyses each wrap their detector in a closure and pass
 * it to runOnWorker, which moves to the pool, runs it, and returns to the main executor with the
 * result or the exception. Progress takes its own path, posted to the main executor while the
 * analysis is still working. The index calls share one searchTimeline_, which the analyses never
 * touch, so a transcription becomes searchable only when the caller indexes it.
 */
#include "OrvantaAPI/Facades/AIFeaturesAPI.h"

#include <exception>
#include <optional>

#include "AIFeatures/AutoHighlightDetector.h"
#include "AIFeatures/SceneCutDetector.h"
#include "AIFeatures/SmartCutSuggester.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Media/MediaAsset.h"

namespace OrvantaAPI {

namespace fs = std::filesystem;
using Platform::Core::Task;

namespace {

// The number of file analyses that can run at the same time; a further one has to wait for a
// worker.
constexpr std::size_t analysisWorkers = 2;

}  // namespace

AIFeaturesAPI::AIFeaturesAPI() : workers_(std::make_unique<Platform::Core::ThreadPool>(analysisWorkers)) {}

// The body runs before the members are destroyed, so the pool is shut down while the whole facade
// still exists.
AIFeaturesAPI::~AIFeaturesAPI() { workers_->shutdown(); }

// The parameters are taken by value so that they live in the coroutine frame across the thread
// hops. The facade itself is needed only to reach workers_ at the first hop; nothing after it
// reads a member.
template <class Result, class Analysis>
Task<Result> AIFeaturesAPI::runOnWorker(Analysis analysis, Progress progress, std::stop_token cancellation) {
    // Progress hops to the main executor, where the caller's models live; the shared flag keeps a report that
    // arrives after the result from reaching a caller that has moved on.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Captures copies, because a posted report can still be queued after this coroutine has ended
    // and its frame is gone.
    const AIFeatures::AnalysisControl control(cancellation, [progress, finished](double fraction) {
        if (!progress) return;
        Platform::Core::mainExecutor().post([progress, finished, fraction] {
            // The flag is read when the posted job runs, not when it is posted: a report of 0.9
            // queued behind the result finds it true and is dropped.
            if (!finished->load()) progress(fraction);
        });
    });
    // Optional, so that Result needs no default constructor; it is filled only if the analysis
    // returns.
    std::optional<Result> result;
    std::exception_ptr failure;
    co_await Platform::Core::resumeOn(*workers_);
    try {
        result.emplace(analysis(control));
    } catch (...) {
        // Kept for later because a catch block may not contain co_await, and the error must first
        // travel back to the main executor.
        failure = std::current_exception();
    }
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    // Set before the rethrow, so a failed or cancelled analysis silences its late reports too.
    finished->store(true);
    if (failure) std::rethrow_exception(failure);
    // Reached only without a failure, which means emplace succeeded and the optional holds a
    // value.
    co_return std::move(*result);
}

Task<std::vector<Platform::Core::MediaTime>> AIFeaturesAPI::detectSceneCuts(fs::path url, float threshold,
                                                                            Progress progress,
                                                                            std::stop_token cancellation) {
    // This function is not a coroutine, so its parameters die when it returns the task; the
    // closure must therefore capture by value, as in the three analyses below.
    return runOnWorker<std::vector<Platform::Core::MediaTime>>(
        [url, threshold](const AIFeatures::AnalysisControl& control) {
            // The asset is constructed on the worker, so an exception from opening the file takes
            // the same route back as one from the detector.
            return AIFeatures::SceneCutDetector(threshold).detectCuts(Platform::Media::MediaAsset(url), control);
        },
        std::move(progress), std::move(cancellation));
}

Task<std::vector<AIFeatures::EditSuggestion>> AIFeaturesAPI::suggestEditPoints(fs::path url, double minimumInterval,
                                                                               float audioPeakThreshold,
                                                                               float sceneCutThreshold,
                                                                               Progress progress,
                                                                               std::stop_token cancellation) {
    return runOnWorker<std::vector<AIFeatures::EditSuggestion>>(
        [=](const AIFeatures::AnalysisControl& control) {
            // The by-value capture copies the path and the three numbers but not the facade, since
            // no member is named here.
            return AIFeatures::SmartCutSuggester(minimumInterval, audioPeakThreshold, sceneCutThreshold)
                .suggestCuts(Platform::Media::MediaAsset(url), control);
        },
        std::move(progress), std::move(cancellation));
}

Task<std::vector<AIFeatures::Highlight>> AIFeaturesAPI::detectHighlights(fs::path url, double windowDuration,
                                                                         float scoreThreshold, Progress progress,
                                                                         std::stop_token cancellation) {
    return runOnWorker<std::vector<AIFeatures::Highlight>>(
        [=](const AIFeatures::AnalysisControl& control) {
            return AIFeatures::AutoHighlightDetector(windowDuration, scoreThreshold)
                .detectHighlights(Platform::Media::MediaAsset(url), control);
        },
        std::move(progress), std::move(cancellation));
}

Task<AIFeatures::TranscriptionResult> AIFeaturesAPI::transcribe(fs::path url, std::string locale, Progress progress,
                                                                std::stop_token cancellation, fs::path grammar) {
    return runOnWorker<AIFeatures::TranscriptionResult>(
        [url, locale, grammar](const AIFeatures::AnalysisControl& control) {
            // Unlike the other analyses, this hands over the path itself instead of a MediaAsset;
            // an empty grammar is passed on unchanged.
            return AIFeatures::ClipTranscriber(locale, grammar).transcribe(url, control);
        },
        std::move(progress), std::move(cancellation));
}

bool AIFeaturesAPI::requestTranscriptionAuthorization() const {
    // Every status other than authorized comes back as false.
    return AIFeatures::ClipTranscriber::requestAuthorization() == AIFeatures::TranscriptionAuthorization::authorized;
}

// No lock is taken here or in the other index calls, so their use from several threads rests on
// SearchableTimeline itself.
void AIFeaturesAPI::indexTranscription(const Platform::Core::Uuid& clipID,
                                       const std::vector<AIFeatures::TranscriptionSegment>& segments) {
    searchTimeline_.indexTranscription(clipID, segments);
}

void AIFeaturesAPI::removeClipFromIndex(const Platform::Core::Uuid& clipID) { searchTimeline_.removeClip(clipID); }

std::vector<AIFeatures::SearchHit> AIFeaturesAPI::search(std::string_view query) const {
    return searchTimeline_.search(query);
}

std::size_t AIFeaturesAPI::indexedWordCount() const { return searchTimeline_.indexedWordCount(); }

// The caller owns the tracker, and the facade keeps no reference to it, so it may outlive the
// facade.
std::unique_ptr<AIFeatures::ObjectTracker> AIFeaturesAPI::createObjectTracker(bool accurate,
                                                                              float minimumConfidence) const {
    return std::make_unique<AIFeatures::ObjectTracker>(accurate, minimumConfidence);
}

std::unique_ptr<AIFeatures::MultiObjectTracker> AIFeaturesAPI::createMultiObjectTracker(bool accurate,
                                                                                        float minimumConfidence) const {
    return std::make_unique<AIFeatures::MultiObjectTracker>(accurate, minimumConfidence);
}

// Runs on the calling thread with an analyzer built for this call, so the facade carries nothing
// from one frame to the next.
std::vector<AIFeatures::FaceInfo> AIFeaturesAPI::detectFaces(const Platform::Vision::FrameView& frame) const {
    return AIFeatures::FaceAnalyzer().detectFaces(frame);
}

std::vector<AIFeatures::FaceQuality> AIFeaturesAPI::detectFaceQuality(const Platform::Vision::FrameView& frame) const {
    return AIFeatures::FaceAnalyzer().detectFaceQuality(frame);
}

}  // namespace OrvantaAPI
