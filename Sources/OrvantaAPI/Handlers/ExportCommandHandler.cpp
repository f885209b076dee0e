#include "OrvantaAPI/Handlers/ExportCommandHandler.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <sys/stat.h>

#include "CommandBus/CommandError.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Handlers/SmartRenderAnalysis.h"
#include "Platform/Core/MainExecutor.h"

namespace OrvantaAPI {

namespace fs = std::filesystem;
using CommandBus::AnyCommand;
using CommandBus::CommandError;
using Platform::Core::Task;

namespace {

constexpr std::chrono::milliseconds progressInterval{100};

/// Posts the session's progress to the main executor about every 0.1 s until `stop` is called, and
/// cancels the session once a cancellation is requested. The posts are made from the reporter's own
/// thread; `stop` returns once that thread has ended, so every report is queued on the main executor
/// before anything posted after `stop`.
class ProgressReporter {
public:
    ProgressReporter(Platform::Media::ExportSession& session, std::shared_ptr<ExportProgress> progress)
        : thread_([this, &session, progress = std::move(progress)] {
              std::unique_lock lock(mutex_);
              while (!wake_.wait_for(lock, progressInterval, [this] { return stopped_; })) {
                  if (progress->cancelRequested()) session.cancel();
                  const auto value = static_cast<float>(session.progress());
                  Platform::Core::mainExecutor().post([progress, value] { progress->report(value); });
              }
          }) {}
    ~ProgressReporter() { stop(); }
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;
};

/// Cancelling an export that runs on the worker from the main executor: the session exists only for a while
/// on the worker, and a cancel may come before it does.
class ExportCancellation {
public:
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (session_) session_->cancel();
    }
    /// Publishes the running session; false (and the session is not kept) when cancelled already.
    bool attach(Platform::Media::ExportSession* session) {
        std::lock_guard lock(mutex_);
        session_ = cancelled_ ? nullptr : session;
        return !cancelled_;
    }
    void detach() {
        std::lock_guard lock(mutex_);
        session_ = nullptr;
    }

private:
    std::mutex mutex_;
    Platform::Media::ExportSession* session_ = nullptr;
    bool cancelled_ = false;
};

// Mixes through `mixdown`: the i-th audio track of the composition feeds the mixer track of the i-th audio
// track record, as the builder adds them in that order.
auto throughMixdown(std::shared_ptr<AudioEngine::OfflineMixdown> mixdown,
                    const std::vector<RenderEngine::CompositionBuilder::SharedTrackBuildData>& audioTracks) {
    std::vector<Platform::Core::Uuid> trackIDs;
    for (const auto& track : audioTracks) trackIDs.push_back(track->trackID);
    return [mixdown = std::move(mixdown), trackIDs](std::shared_ptr<Platform::Media::CompositionAudio> tracks)
               -> std::shared_ptr<Platform::Media::ExportAudioMixer> {
        std::map<Platform::Core::Uuid, Platform::Media::CompositionTrackID> mapping;
        for (std::size_t i = 0; i < trackIDs.size() && i < tracks->trackIDs().size(); ++i)
            mapping.emplace(trackIDs[i], tracks->trackIDs()[i]);
        mixdown->play(std::move(tracks), mapping);
        return mixdown;
    };
}

bool isUsableFrameSize(const std::optional<std::int64_t>& width, const std::optional<std::int64_t>& height) {
    if (!width && !height) return true;
    const auto usable = [](const std::optional<std::int64_t>& side) {
        return side && *side >= 16 && *side <= 8192 && *side % 2 == 0;
    };
    return usable(width) && usable(height);
}

// The media files the edit reads, each once.
std::vector<fs::path> mediaOfTheEdit(const PlaybackBuildRecords& records) {
    std::unordered_set<const Platform::Media::MediaAsset*> seen;
    std::vector<fs::path> files;
    for (const auto* tracks : {&records.videoTracks, &records.audioTracks})
        for (const auto& track : *tracks)
            for (const RenderEngine::CompositionBuilder::ClipBuildData& clip : track->clips)
                if (clip.asset && seen.insert(clip.asset.get()).second) files.push_back(clip.asset->path());
    return files;
}

// Whether `output` is one of `media` by any path (a link, another name of the same file): the movie would replace
// footage the project is made of.
bool isOneOf(const fs::path& output, const std::vector<fs::path>& media) {
    struct stat target {};
    if (::stat(output.c_str(), &target) != 0) return false;
    return std::ranges::any_of(media, [&](const fs::path& file) {
        struct stat found {};
        return ::stat(file.c_str(), &found) == 0 && found.st_dev == target.st_dev && found.st_ino == target.st_ino;
    });
}

}  // namespace

ExportHandler::ExportHandler(std::shared_ptr<RenderEngine::CompositionBuilder> compositionBuilder,
                             BuildRecordsProvider records, std::shared_ptr<ExportProgress> progress,
                             Platform::Media::ExportOptions options, MixdownProvider mixdown)
    : compositionBuilder_(std::move(compositionBuilder)),
      records_(std::move(records)),
      progress_(std::move(progress)),
      options_(std::move(options)),
      mixdown_(std::move(mixdown)),
      worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}

ExportHandler::~ExportHandler() { worker_->shutdown(); }

void ExportHandler::validate(const ExportCommand& command) {
    const fs::path& output = command->outputURL;
    std::error_code error;
    if (!output.is_absolute() || !fs::is_directory(output.parent_path(), error))
        throw CommandError::validationFailed("Output directory does not exist");
    if (fs::is_directory(output, error)) throw CommandError::validationFailed("Output path is a directory");
    if (progress_->isExporting()) throw CommandError::validationFailed("An export is already in progress");
    if (!isUsableFrameSize(command->width, command->height))
        throw CommandError::validationFailed("The picture size must be two even numbers of pixels from 16 to 8192");
    if (command->frameRate) requireRule(frameRateRefusal(*command->frameRate));
}

Task<AnyCommand> ExportHandler::execute(const ExportCommand& command) {
    if (progress_->isExporting()) throw CommandError::executionFailed("An export is already in progress");

    // The edit as it is now, taken on the main executor; the frame size is the preset's.
    PlaybackBuildRecords records = records_();
    if (command->frameRate) records.frameDuration = CoreMediaPlus::Rational(1, 1) / *command->frameRate;
    // The project's own rate, whatever set it, is held to the presets' range too: an export of a one-second
    // timeline at a billion frames per second would write frames without end.
    requireRule(frameRateRefusal(CoreMediaPlus::Rational(1, 1) / records.frameDuration));
    std::vector<fs::path> media = mediaOfTheEdit(records);
    if (projectMedia_) std::ranges::move(projectMedia_(), std::back_inserter(media));
    if (isOneOf(command->outputURL, media))
        throw CommandError::validationFailed("The output file is media the project uses");
    const Platform::Media::ExportPresetRow& format = Platform::Media::exportPresetRow(command->preset);
    records.renderSize = {format.width, format.height};
    Platform::Media::ExportOptions options = options_;
    if (command->width && command->height) {
        records.renderSize = {static_cast<int>(*command->width), static_cast<int>(*command->height)};
        options.width = records.renderSize.width;
        options.height = records.renderSize.height;
    }

    if (auto mixdown = mixdown_ ? mixdown_({options.audioSampleRate, options.audioChannelCount}) : nullptr)
        options.audioMixer = throughMixdown(std::move(mixdown), records.audioTracks);

    const fs::path output = command->outputURL;
    const ExportPreset preset = command->preset;
    auto progress = progress_;
    auto builder = compositionBuilder_;
    auto buildCache = buildCache_;
    Platform::Core::ThreadPool* worker = worker_.get();
    auto cancellation = std::make_shared<ExportCancellation>();
    progress->begin([cancellation] { cancellation->cancel(); });

    std::exception_ptr failure;
    std::vector<std::string> offline;
    const SmartRenderListener smartRender = smartRenderListener_;
    const bool highDynamicRange = builder->compositorConfiguration.isHDR();  // read on the main executor
    co_await Platform::Core::resumeOn(*worker);
    try {
        if (smartRender) {  // probes the media: on the worker
            const auto target = smartRenderTarget(preset, records, options, highDynamicRange);
            const auto segments = RenderEngine::SmartRenderer().analyze(smartRenderSources(records), target);
            smartRender(segments, RenderEngine::SmartRenderer::passthroughRatio(segments));
        }
        // An export reads the original media even while proxies play (the cache then finds other files and
        // builds everything).
        const auto lease = buildCache ? buildCache->tryTake() : RenderEngine::SharedBuildCache::Lease();
        auto result = co_await builder->buildComposition(std::move(records.videoTracks), std::move(records.audioTracks),
                                                         records.renderSize, records.frameDuration, lease.get(),
                                                         RenderEngine::CompositionBuilder::Purpose::delivery);
        // Encoding blocks its thread: never the main executor's.
        if (!worker->isCurrent()) co_await Platform::Core::resumeOn(*worker);
        if (progress->cancelRequested()) throw CommandError::executionFailed("Export cancelled");
        options.sound = result.holdsSound;
        Platform::Media::ExportSession session(result.composition, result.videoComposition, result.audioMix, preset,
                                               output, std::move(options));
        offline = result.offlineMedia;
        ProgressReporter reporter(session, progress);
        try {
            if (!cancellation->attach(&session)) throw CommandError::executionFailed("Export cancelled");
            session.run();
        } catch (...) {
            failure = std::current_exception();
        }
        cancellation->detach();
        reporter.stop();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());

    if (!failure) progress->setOfflineMedia(std::move(offline));
    progress->end(!failure);
    if (failure) std::rethrow_exception(failure);
    co_return nullptr;
}

}  // namespace OrvantaAPI
