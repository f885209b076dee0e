// The program's sound goes through the audio mixer: each timeline audio track feeds its mixer track, and
// the track's volume and mute act there, once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "AudioEngine/AudioMixer.h"
#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/LiveTimeline.h"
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
        // Longer than the test plays, however slowly the machine renders.
        const auto tone = TestSupport::makeToneAudio(folder.path() / "tone.wav", {.seconds = 30.0});
        const auto ids = importIntoEngine({tone});
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
        ASSERT_TRUE(timeline.requestAddClip(ids.at(0), track, Rational(0, 1), Rational(0, 1), Rational(30, 1)));
        ASSERT_TRUE(loop.runUntil([&] { return engine->playbackRebuildCount() > 0; }, 20s));
        engine->audioMixer().installMeteringTap(bufferFrames, [this](float left, float right) {
            const std::lock_guard lock(peaksMutex);
            peaks.push_back(std::max(left, right));
        });
    }
    void TearDown() override {
        engine->audioMixer().removeMeteringTap();
        EngineTest::TearDown();
    }

    // The loudest the main mix got over `buffers` metering buffers rendered after this call, the first few
    // skipped: the block rendering when a change is made, and the next, which ramps to it. With
    // `untilHeard`, more buffers are taken until one is not silent (a rebuild the change started, or the start
    // of playback, may hold the track silent for a while). Counts rendered sound, not time.
    float loudestOverNext(std::size_t buffers, bool untilHeard) {
        constexpr std::size_t settling = 6;  // 3 blocks of at most 1,024 frames
        const std::size_t from = delivered() + settling;
        float loudest = 0;
        const bool measured = loop.runUntil(
            [&] {
                const std::lock_guard lock(peaksMutex);
                if (peaks.size() < from + buffers) return false;
                loudest = *std::max_element(peaks.begin() + static_cast<std::ptrdiff_t>(from), peaks.end());
                return !untilHeard || loudest > 0;
            },
            60s);
        EXPECT_TRUE(measured) << "the mix was metered";
        return loudest;
    }

    std::size_t delivered() {
        const std::lock_guard lock(peaksMutex);
        return peaks.size();
    }

    TimelineKit::AudioTrackModel& audioTrack() { return *OrvantaAPI::liveTimeline(*engine).audioTracks().at(0); }

    static constexpr std::uint32_t bufferFrames = 512;
    static constexpr std::size_t window = 36;  // buffers: about 0.4 s of sound
    TestSupport::TempDir folder{"orvanta-mixer-playback"};
    Platform::Core::Uuid track;
    std::mutex peaksMutex;
    std::vector<float> peaks;  // the main mix's peak in each metering buffer, in order
};

TEST_F(MixerPlaybackTest, TrackVolumeAndMuteActOnThePlayingSoundOnce) {
    engine->transport().play();
    const float full = loudestOverNext(window, true);
    ASSERT_GT(full, 0.05f) << "the timeline's tone reaches the main mix";

    audioTrack().setVolume(0.5);
    const float half = loudestOverNext(window, true);
    EXPECT_NEAR(half, full * 0.5f, full * 0.08f) << "the track volume is applied once, in the mixer";

    audioTrack().setMuted(true);
    EXPECT_LT(loudestOverNext(window, false), 1e-4f) << "a muted track is silent";

    audioTrack().setMuted(false);
    EXPECT_GT(loudestOverNext(window, true), 0.4f * full) << "unmuting brings it back";
}

}  // namespace
