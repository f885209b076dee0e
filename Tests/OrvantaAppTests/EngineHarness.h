#pragma once
// EngineHarness: the real engine, headless, for the tests of the panels. It runs on Qt's GUI thread
// (the offscreen QApplication of AppTestSupport) with the GUI thread installed as the main executor,
// plays its sound into the null sink, and makes media with the ffmpeg command line in a temporary folder.
// It either makes an engine of its own or works on one that an App made.
//
// Waiting is always for the event itself (a task finishing, a condition holding), with a wide limit.
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <type_traits>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "MediaManager/ImportedAsset.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "Support/TempDir.h"

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace TimelineKit {
class TimelineModel;
}
namespace OrvantaApp {
class QtMainExecutor;
}

namespace OrvantaAppTesting {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

/// Processes Qt events until `done()` holds; false when `timeout` passed first.
bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60));

/// Appends a video or audio track to `timeline`; its id.
Uuid appendTrack(TimelineKit::TimelineModel& timeline, CoreMediaPlus::TrackType type);
/// Adds a clip to `timeline` with source range [0, length) (of `asset`, or of a fresh id naming no asset).
Uuid appendClip(TimelineKit::TimelineModel& timeline, const Uuid& track, Rational start, Rational length,
                std::optional<Uuid> asset = std::nullopt);

class EngineHarness {
public:
    /// A new engine (project "Untitled", null audio sink), with every command handler registered.
    EngineHarness();
    /// Works on `engine` (an App's), waiting until its handlers are registered.
    explicit EngineHarness(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine);
    ~EngineHarness();

    OrvantaAPI::OrvantaEngine& engine() { return *engine_; }
    const std::shared_ptr<OrvantaAPI::OrvantaEngine>& sharedEngine() { return engine_; }
    TimelineKit::TimelineModel& timeline();
    const std::filesystem::path& folder() const { return folder_.path(); }

    /// Appends a video or audio track; its id.
    Uuid addTrack(CoreMediaPlus::TrackType type);
    /// Adds a clip with source range [0, length) (of `asset`, or of a fresh id naming no asset).
    Uuid addClip(const Uuid& track, Rational start, Rational length, std::optional<Uuid> asset = std::nullopt);
    /// Seeks the transport and waits for the seek to finish.
    void seek(Rational time);

    /// A movie of `seconds` (320×240, 24 fps, with a tone when `withAudio`) in the harness's folder.
    std::filesystem::path makeVideo(const std::string& fileName, double seconds, bool withAudio = false);
    /// Imports the files through the media facade and records them with the engine, as the media
    /// browser does; throws what the import throws.
    std::vector<MediaManager::ImportedAsset> importFiles(std::vector<std::filesystem::path> files);
    /// `makeVideo` then `importFiles` of that one file.
    MediaManager::ImportedAsset importVideo(const std::string& fileName, double seconds, bool withAudio = false);
    struct PlacedVideo {
        MediaManager::ImportedAsset asset;
        Uuid track;
        Uuid clip;
    };
    /// `importVideo`, then the whole movie placed at `start` on a new video track.
    PlacedVideo placeVideo(const std::string& fileName, double seconds, Rational start, bool withAudio = false);

    /// Runs `task` on the GUI thread, processing events until it finishes; its result, or its exception.
    template <class T>
    T await(Platform::Core::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        auto state = std::make_shared<Completion<T>>();
        Platform::Core::spawn(Platform::Core::mainExecutor(), drive(std::move(task), state));
        if (!runEventsUntil([&] { return state->finished; }, timeout)) throw std::runtime_error("task did not finish");
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) return std::move(*state->value);
    }

private:
    template <class T>
    struct Completion {
        bool finished = false;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    };
    template <class T>
    static Platform::Core::Task<> drive(Platform::Core::Task<T> task, std::shared_ptr<Completion<T>> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value.emplace(true);
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
        state->finished = true;
    }
    void waitForHandlers();

    std::unique_ptr<OrvantaApp::QtMainExecutor> executor_;
    std::unique_ptr<Platform::Core::MainExecutorScope> executorScope_;
    TestSupport::TempDir folder_{"orvanta-engine-harness"};
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine_;
};

}  // namespace OrvantaAppTesting
