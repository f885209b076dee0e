/*
 * Runs a real engine inside a test and turns its asynchronous work into calls that block until
 * they are done. The waiting goes through runEventsUntil, which keeps delivering Qt events on the
 * calling thread, so jobs queued there can finish while the test waits. Both constructors return
 * only once the engine's command handlers are registered. The media helpers build on one another:
 * a movie is made in the temporary folder, imported, recorded with the engine, then placed on a
 * new track. Teardown delivers queued calls before and after letting go of the engine.
 */
#include "EngineHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>

#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/QtMainExecutor.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAppTesting {

// The condition is tested before the clock, so one that already holds returns true without
// processing any event. The limit is looked at only between rounds, so a slow event handler can
// overrun it.
bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A bare processEvents call does not reliably deliver deferred deletes, so objects
        // released with deleteLater could otherwise outlive the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

EngineHarness::EngineHarness() {
    // An executor that is already installed is kept, and both members then stay null. A new one
    // has to be in place before the engine is made below.
    if (!Platform::Core::hasMainExecutor()) {
        executor_ = std::make_unique<OrvantaApp::QtMainExecutor>();
        executorScope_ = std::make_unique<Platform::Core::MainExecutorScope>(*executor_);
    }
    OrvantaAPI::OrvantaEngineOptions options;
    options.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink;
    engine_ = OrvantaAPI::OrvantaEngine::make("Untitled", options);
    waitForHandlers();
}

EngineHarness::EngineHarness(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine) : engine_(std::move(engine)) {
    waitForHandlers();
}

EngineHarness::~EngineHarness() {
    // Queued main-executor jobs (seeks, rebuilds) finish while the engine and the executor still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // The weak pointer shows, after the reset, whether this harness held the last reference or
    // someone else still shares the engine.
    const std::weak_ptr<OrvantaAPI::OrvantaEngine> engine = engine_;
    engine_.reset();
    // Gone with this harness (not an App's): what its threads queued last runs before the executor goes.
    if (auto* executor = dynamic_cast<OrvantaApp::QtMainExecutor*>(&Platform::Core::mainExecutor());
        executor && engine.expired())
        executor->drain(std::chrono::seconds(10));
    else QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void EngineHarness::waitForHandlers() {
    if (!runEventsUntil([this] { return engine_->handlersRegistered(); }))
        throw std::runtime_error("the engine did not register its command handlers");
}

TimelineKit::TimelineModel& EngineHarness::timeline() { return OrvantaAPI::liveTimeline(*engine_); }

Uuid appendTrack(TimelineKit::TimelineModel& timeline, CoreMediaPlus::TrackType type) {
    const auto count =
        type == CoreMediaPlus::TrackType::video ? timeline.videoTracks().size() : timeline.audioTracks().size();
    // The count is the index just past the last track of that type: with two video tracks present,
    // the new one goes in at index 2.
    return *timeline.requestTrackInsert(static_cast<std::int64_t>(count), type);
}

Uuid appendClip(TimelineKit::TimelineModel& timeline, const Uuid& track, Rational start, Rational length,
                std::optional<Uuid> asset) {
    return *timeline.requestAddClip(asset.value_or(Uuid::random()), track, start, Rational::zero(), length);
}

Uuid EngineHarness::addTrack(CoreMediaPlus::TrackType type) { return appendTrack(timeline(), type); }

Uuid EngineHarness::addClip(const Uuid& track, Rational start, Rational length, std::optional<Uuid> asset) {
    return appendClip(timeline(), track, start, length, asset);
}

void EngineHarness::seek(Rational time) { await(engine_->transport().seek(time)); }

std::filesystem::path EngineHarness::makeVideo(const std::string& fileName, double seconds, bool withAudio) {
    TestSupport::VideoFixtureOptions options;
    options.seconds = seconds;
    options.withAudio = withAudio;
    options.drawIndex = false;
    options.frameRate = "24";  // whole frames in every quarter second, so lengths like 2.5 s are exact
    options.colorfulBackground = true;
    return TestSupport::makeIndexedVideo(folder_ / fileName, options);
}

std::vector<MediaManager::ImportedAsset> EngineHarness::importFiles(std::vector<std::filesystem::path> files) {
    auto assets = await(engine_->media().importAssetsDirectly(std::move(files)));
    // Reached only when the import succeeded, since await rethrows its exception; a failed import
    // registers nothing.
    engine_->registerImportedAssets(assets);
    return assets;
}

MediaManager::ImportedAsset EngineHarness::importVideo(const std::string& fileName, double seconds, bool withAudio) {
    return importFiles({makeVideo(fileName, seconds, withAudio)}).front();
}

EngineHarness::PlacedVideo EngineHarness::placeVideo(const std::string& fileName, double seconds, Rational start,
                                                     bool withAudio) {
    PlacedVideo placed;
    placed.asset = importVideo(fileName, seconds, withAudio);
    placed.track = addTrack(CoreMediaPlus::TrackType::video);
    // The length the movie was made with, to the millisecond (exact for the whole-frame lengths tests use).
    const Rational length(static_cast<std::int64_t>(std::llround(seconds * 1000)), 1000);
    // For seconds = 2.5 the length is 2500/1000, so the clip shows source range [0, 2.5) and ends
    // at start + 2.5. The asset and the track must exist first, as the clip refers to both by id.
    placed.clip = addClip(placed.track, start, length, placed.asset.id);
    return placed;
}

}  // namespace OrvantaAppTesting
