// The program's sound goes through the audio mixer: each timeline audio track feeds its mixer track, and
// the track's volume and mute act there, once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "AudioEngine/AudioMixer.h"
#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;

class MixerPlaybackTest : public EngineTest {
protected:
    void SetUp() override {
        const auto tone = TestSupport::makeToneAudio(folder.path() / "tone.wav", {.seconds = 6.0});
        const auto records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({tone}));
        engine->registerImportedAssets(records);
        auto& timeline = engine->timeline();
        track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
        ASSERT_TRUE(timeline.requestAddClip(records.at(0).id, track, Rational(0, 1), Rational(0, 1), Rational(6, 1)));
        ASSERT_TRUE(loop.runUntil([&] { return engine->playbackRebuildCount() > 0; }, 2s));
        engine->audioMixer().installMeteringTap(512, [this](float left, float right) {
            const float peak = std::max(left, right);
            float seen = loudest.load();
            while (peak > seen && !loudest.compare_exchange_weak(seen, peak)) {
            }
        });
    }
    void TearDown() override {
        engine->audioMixer().removeMeteringTap();
        EngineTest::TearDown();
    }

    // The loudest sample the main mix produced over the next `window` of playback.
    float loudestOver(std::chrono::milliseconds window) {
        loop.runFor(150ms);  // let a rebuild that a change started put its player in place
        loudest = 0;
        loop.runFor(window);
        return loudest.load();
    }

    TimelineKit::AudioTrackModel& audioTrack() { return *engine->timeline().audioTracks().at(0); }

    TestSupport::TempDir folder{"orvanta-mixer-playback"};
    Platform::Core::Uuid track;
    std::atomic<float> loudest{0};
};

TEST_F(MixerPlaybackTest, TrackVolumeAndMuteActOnThePlayingSoundOnce) {
    engine->transport().play();
    const float full = loudestOver(400ms);
    ASSERT_GT(full, 0.05f) << "the timeline's tone reaches the main mix";

    audioTrack().setVolume(0.5);
    const float half = loudestOver(400ms);
    EXPECT_NEAR(half, full * 0.5f, full * 0.08f) << "the track volume is applied once, in the mixer";

    audioTrack().setMuted(true);
    EXPECT_LT(loudestOver(400ms), 1e-4f) << "a muted track is silent";

    audioTrack().setMuted(false);
    EXPECT_GT(loudestOver(400ms), 0.4f * full) << "unmuting brings it back";
}

}  // namespace
