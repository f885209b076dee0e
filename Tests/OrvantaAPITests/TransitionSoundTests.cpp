// A transition the user adds between two clips with sound crossfades their sound in the exported movie: two tones
// joined on an audio track, and two movies with their own sound joined by a dissolve on a video track. At the cut
// each sound is at the equal-power level (3 dB down), and the sound never steps. Measured in the exported file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "DecodedSound.h"
#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Support/MediaFixtures.h"
#include "Support/SineLevel.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

namespace fs = std::filesystem;
using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

constexpr int rate = 48000;
// The incoming clip starts 15/16 s into its file, where the 660 Hz wave is at its bottom: a hard cut steps there.
const Rational incomingIn(15, 16);

class TransitionSoundTest : public ReadyEngineTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-transition-sound");
        const auto tone = [](const char* name, double frequency) {
            return TestSupport::makeToneAudio(*folder / name, {.channels = 1, .seconds = 3.0, .frequency = frequency});
        };
        lowTone = tone("low.wav", 440);
        highTone = tone("high.wav", 660);
        const auto movie = [](const char* name, double frequency) {
            return TestSupport::makeIndexedVideo(*folder / name, {.width = 64,
                                                                  .height = 48,
                                                                  .seconds = 3.0,
                                                                  .withAudio = true,
                                                                  .audioChannels = 1,
                                                                  .audioFrequency = frequency,
                                                                  .drawIndex = false});
        };
        lowMovie = movie("low.mov", 440);
        highMovie = movie("high.mov", 660);
        picture = TestSupport::makeIndexedVideo(*folder / "picture.mp4",
                                                {.width = 64, .height = 48, .seconds = 4.0, .drawIndex = false});
    }
    static void TearDownTestSuite() { folder.reset(); }

    // `outgoing` from 0 to 2 s and `incoming` from 2 to 4 s on `track`, joined by a one-second transition of
    // `kind` added through the transition commands.
    void joinOn(const Uuid& track, const Uuid& outgoing, const Uuid& incoming, const std::string& kind) {
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto a = timeline.requestAddClip(outgoing, track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
        const auto b =
            timeline.requestAddClip(incoming, track, Rational(2, 1), incomingIn, incomingIn + Rational(2, 1));
        ASSERT_TRUE(a && b);
        const auto added = Platform::Core::runUntilComplete(
            loop, engine->transitions().addTransition(*a, *b, kind, Rational(1, 1)), 60s);
        ASSERT_FALSE(added.isFailure()) << added.error().message();
    }

    // The left channel of the timeline exported as a small ProRes movie (its sound 16-bit PCM).
    std::vector<float> exportedLeft() {
        TestSupport::TempDir out;
        const fs::path file = out.path() / "joined.mov";
        engine->dispatcher().registerHandler(OrvantaAPI::makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
        const auto result = Platform::Core::runUntilComplete(
            loop,
            engine->dispatcher().dispatch(std::make_shared<OrvantaAPI::ExportCommand>(OrvantaAPI::ExportFields{
                .outputURL = file, .preset = OrvantaAPI::ExportPreset::proresProxy, .width = 64, .height = 48})),
            300s);
        EXPECT_FALSE(result.isFailure()) << result.error().message();
        const std::vector<float> interleaved = decodedAudio(file);
        std::vector<float> left(interleaved.size() / 2);
        for (std::size_t i = 0; i < left.size(); ++i) left[i] = interleaved[2 * i];
        return left;
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline fs::path lowTone, highTone, lowMovie, highMovie, picture;
};

// The amplitude of the sine at `frequency` over the 50 ms around `seconds`.
double amplitudeAround(const std::vector<float>& left, double seconds, double frequency) {
    return TestSupport::sineAmplitudeAround(left, rate, seconds, frequency);
}

// The two tones at the cut, each at 3 dB below its own level away from the transition, and no step between
// neighbouring samples larger than the two tones' slopes allow.
void expectCrossfaded(const std::vector<float>& left) {
    ASSERT_GT(left.size(), std::size_t{4 * rate - 100});
    const double low = amplitudeAround(left, 1.0, 440);
    const double high = amplitudeAround(left, 3.0, 660);
    ASSERT_GT(low, 0.05);
    ASSERT_GT(high, 0.05);
    EXPECT_NEAR(decibels(amplitudeAround(left, 2.0, 440)), decibels(low) - 3.01, 1.0);
    EXPECT_NEAR(decibels(amplitudeAround(left, 2.0, 660)), decibels(high) - 3.01, 1.0);
    // Half way into the first half: the outgoing tone at cos(π/8), the incoming at sin(π/8).
    EXPECT_NEAR(amplitudeAround(left, 1.75, 440), low * std::cos(std::numbers::pi / 8), 0.05 * low);
    EXPECT_NEAR(amplitudeAround(left, 1.75, 660), high * std::sin(std::numbers::pi / 8), 0.05 * high);
    const double largest = TestSupport::largestStep(std::span(left).subspan(rate, 2 * rate));
    EXPECT_LT(largest, std::max(low, high) * 1.42 * 2 * std::numbers::pi * 660 / rate) << "a step in the sound";
}

TEST_F(TransitionSoundTest, TwoTonesJoinedOnAnAudioTrackCrossfadeInTheExport) {
    const auto ids = importIntoEngine({picture, lowTone, highTone});
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto video = *timeline.requestTrackInsert(0, TrackType::video);
    ASSERT_TRUE(timeline.requestAddClip(ids[0], video, Rational(0, 1), Rational(0, 1), Rational(4, 1)));
    const auto audio = *timeline.requestTrackInsert(0, TrackType::audio);
    joinOn(audio, ids[1], ids[2], "crossDissolve");
    expectCrossfaded(exportedLeft());
}

TEST_F(TransitionSoundTest, TwoMoviesJoinedByADissolveOnAVideoTrackCrossfadeTheirSound) {
    const auto ids = importIntoEngine({lowMovie, highMovie});
    const auto video = *OrvantaAPI::liveTimeline(*engine).requestTrackInsert(0, TrackType::video);
    joinOn(video, ids[0], ids[1], "dissolve");
    expectCrossfaded(exportedLeft());
}

}  // namespace
