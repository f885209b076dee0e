// Files dropped on the timeline are imported and inserted by a task that outlives the drop: closing the
// project while it runs lets the engine go at once, and the task then stops without touching it. Each file
// lands on a track of its kind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "EngineHarness.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Timeline/LaneDrops.h"
#include "Platform/Core/MainExecutor.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/TimelineModel.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using OrvantaAppTesting::EngineHarness;
using OrvantaAppTesting::runEventsUntil;

TEST(LaneDrops, ClosingTheProjectDuringADropLetsTheEngineGo) {
    EngineHarness harness;  // the GUI thread as the main executor; media in its folder
    const std::vector files{harness.makeVideo("a.mov", 1), harness.makeVideo("b.mov", 1)};
    struct Case {
        const char* when;
        bool afterTheImport;  // closed on the turn after the task imported the files, not before it ran
    };
    for (const Case& c : {Case{"before the task runs", false}, Case{"once the files are imported", true}}) {
        SCOPED_TRACE(c.when);
        OrvantaAPI::OrvantaEngineOptions options;
        options.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink;
        auto engine = OrvantaAPI::OrvantaEngine::make("Dropped on", options);
        ASSERT_TRUE(runEventsUntil([&] { return engine->handlersRegistered(); }));
        const auto track = *OrvantaAPI::liveTimeline(*engine).requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        const std::weak_ptr weak = engine;

        GuiTaskScope scope;
        scope.start(LaneDrops::importAndInsert(engine, files, track, Rational::zero()));
        bool closed = false;
        const auto close = [&] {
            engine.reset();
            closed = true;
            EXPECT_TRUE(weak.expired()) << "the drop's task still holds the engine";
        };
        // The task's first turn imports the files synchronously and queues its continuation behind this job.
        if (c.afterTheImport) Platform::Core::mainExecutor().post(close);
        else close();
        ASSERT_TRUE(runEventsUntil([&] { return closed && scope.running() == 0; }));
        EXPECT_TRUE(weak.expired());
    }
}

// Pictures go on a video track and sound-only files on an audio track: on a timeline without tracks (V1 and
// A1 are made), and when the drop lands on a video track (sound goes to A1, made if there is none).
TEST(LaneDrops, EachFileLandsOnATrackOfItsKind) {
    EngineHarness harness;
    const auto movie = harness.makeVideo("movie.mov", 1, true);
    const auto tone = TestSupport::makeToneAudio(harness.folder() / "tone.wav", {.seconds = 1.0});
    auto& timeline = harness.timeline();
    // The clips on each track, video tracks first.
    const auto clipsPerTrack = [&] {
        std::vector<std::size_t> counts;
        for (const auto& track : timeline.videoTracks()) counts.push_back(timeline.clipsOnTrack(track->id()).size());
        counts.push_back(0);  // between the kinds
        for (const auto& track : timeline.audioTracks()) counts.push_back(timeline.clipsOnTrack(track->id()).size());
        return counts;
    };

    GuiTaskScope scope;
    scope.start(
        LaneDrops::importAndInsert(harness.sharedEngine(), {movie, tone, movie}, std::nullopt, Rational::zero()));
    ASSERT_TRUE(runEventsUntil([&] { return scope.running() == 0; }));
    EXPECT_EQ(clipsPerTrack(), (std::vector<std::size_t>{2, 0, 1}));

    // On a timeline with a video track only, dropped on it.
    for (const auto& track : timeline.audioTracks()) ASSERT_TRUE(timeline.requestTrackRemove(track->id()));
    const auto v1 = timeline.videoTracks().front()->id();
    scope.start(LaneDrops::importAndInsert(harness.sharedEngine(), {tone, movie}, v1, Rational(10, 1)));
    ASSERT_TRUE(runEventsUntil([&] { return scope.running() == 0; }));
    EXPECT_EQ(clipsPerTrack(), (std::vector<std::size_t>{3, 0, 1}));
}
