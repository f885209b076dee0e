// A media player's sound through the audio output: mixed into the output and timed by its clock.

#include "Platform/Audio/PlayerAudioSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/PlayerItem.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

using namespace Platform::Audio;
using namespace std::chrono_literals;

namespace {

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

double seconds(const Platform::Core::MediaTime& t) {
    return t.isNumeric() ? static_cast<double>(t.value) / t.timescale : -1;
}

class PlayerAudioSinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-player-audio");
        clip = TestSupport::makeIndexedVideo(*folder / "tone.mp4",
                                             {.width = 160,
                                              .height = 120,
                                              .frameRate = "25",
                                              .seconds = 6.0,
                                              .withAudio = true,
                                              .extraOutputArguments = {"-preset", "ultrafast", "-g", "25"}});
    }
    static void TearDownTestSuite() { folder.reset(); }

    std::unique_ptr<Platform::Media::Player> makePlayer() {
        auto item = std::make_shared<Platform::Media::PlayerItem>(std::make_shared<Platform::Media::MediaAsset>(clip));
        // One FFmpeg thread per decoder: its frame threads report false races under ThreadSanitizer.
        return std::make_unique<Platform::Media::Player>(item, Platform::Media::PlayerOptions{.decoderThreads = 1});
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::filesystem::path clip;

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
};

}  // namespace

TEST_F(PlayerAudioSinkTest, APlayersSoundReachesTheMixAndItsTimeFollowsTheOutput) {
    AudioOutputOptions options;
    options.device = AudioOutputOptions::Device::nullSink;
    AudioOutput output(options);
    auto sink = std::make_shared<PlayerAudioSink>(output);
    auto player = makePlayer();
    player->setAudioSink(sink);
    EXPECT_EQ(output.sourceCount(), 1u);
    player->play();

    // Pull as a device would, a 100 ms block every 100 ms; the player decodes on its workers meanwhile.
    // (Pulling faster than real time would let a slow decoder, as under the sanitizers, fall behind
    // the clock for the whole clip.)
    const std::int64_t framesAtPlay = output.clock().framesRendered();
    std::vector<float> block(output.format().sampleCount(4800));
    bool sounded = false;
    for (int attempt = 0; attempt < 50 && !sounded; ++attempt) {
        output.pullOffline(block);
        loop.runFor(100ms);
        sounded = rms(block) > 0.05;  // the fixture's tone is a sine of amplitude 1/8
    }
    ASSERT_TRUE(sounded) << "the player's tone never reached the output";
    EXPECT_LT(rms(block), 0.2);

    const double pulled =
        static_cast<double>(output.clock().framesRendered() - framesAtPlay) / output.format().sampleRate;
    EXPECT_NEAR(seconds(player->currentTime()), pulled, 0.11) << "the player runs on the output's clock";

    player->setAudioSink(nullptr);
    EXPECT_EQ(output.sourceCount(), 0u);
}

TEST_F(PlayerAudioSinkTest, HeadlessPlaybackWithAudioKeepsRealTime) {
    // The null sink (what a machine without a sound card or sound server plays on; the test's own, as a desktop's
    // sound server starved of time on a busy machine keeps no pace). The player's time must advance with the
    // output's clock, and that clock with the wall clock.
    AudioOutputOptions options;
    options.device = AudioOutputOptions::Device::nullSink;
    AudioOutput output(options);
    auto sink = std::make_shared<PlayerAudioSink>(output);
    auto player = makePlayer();
    player->setAudioSink(sink);
    output.start();
    player->play();
    const auto wallStart = std::chrono::steady_clock::now();
    const double playerStart = seconds(player->currentTime());
    const std::int64_t clockStart = output.clock().currentFrame();

    // Half a second of the output's clock, however long a busy machine takes to render it.
    const auto clockAdvanceNow = [&] {
        return static_cast<double>(output.clock().currentFrame() - clockStart) / output.format().sampleRate;
    };
    EXPECT_TRUE(loop.runUntil([&] { return clockAdvanceNow() >= 0.5; }, 20s)) << "the output's clock advances";
    const double playerAdvance = seconds(player->currentTime()) - playerStart;
    const double clockAdvance = clockAdvanceNow();
    const double wallAdvance = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    player->pause();
    player->setAudioSink(nullptr);
    output.stop();

    EXPECT_NEAR(playerAdvance, clockAdvance, 0.05);
    EXPECT_LE(clockAdvance, wallAdvance + 0.05) << "the output ran ahead of real time";
}
