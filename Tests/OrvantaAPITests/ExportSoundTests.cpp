// The export's sound is what plays: each track goes through the audio mixer's graph, rendered offline, so
// its effect chain and pan act as in playback; and a source's first samples reach the movie whole, in their place
// beside the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "AudioEngine/AudioMixer.h"
#include "CommandBus/CommandDispatcher.h"
#include "DecodedSound.h"
#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Facades/AudioEffectsAPI.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

namespace fs = std::filesystem;
using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;

// The fixtures' sine has amplitude 1/8; made stereo by the command line, it is panned down by 3 dB.
const double stereoToneAmplitude = 0.125 * std::sqrt(0.5);

struct ChannelPeaks {
    double left = 0;
    double right = 0;
};

class ExportSoundTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-export-sound");
        picture = TestSupport::makeIndexedVideo(*folder / "picture.mp4",
                                                {.width = 64, .height = 48, .seconds = 3.0, .drawIndex = false});
    }
    static void TearDownTestSuite() { folder.reset(); }

    // A timeline of `picture` over `sound`, both from zero for `seconds`; returns the audio track's id.
    Platform::Core::Uuid placeOverPicture(const fs::path& sound, Rational seconds) {
        const auto ids = importIntoEngine({picture, sound});
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto video = *timeline.requestTrackInsert(0, TrackType::video);
        const auto audio = *timeline.requestTrackInsert(0, TrackType::audio);
        EXPECT_TRUE(timeline.requestAddClip(ids.at(0), video, Rational(0, 1), Rational(0, 1), seconds));
        EXPECT_TRUE(timeline.requestAddClip(ids.at(1), audio, Rational(0, 1), Rational(0, 1), seconds));
        return audio;
    }

    // Exports the timeline; the error message, or "" on success. The wait is wide: a 1080p export takes minutes
    // in a ThreadSanitizer build on busy cores.
    std::string exportTo(const fs::path& movie, OrvantaAPI::ExportPreset preset) {
        engine->dispatcher().registerHandler(OrvantaAPI::makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
        const auto result =
            Platform::Core::runUntilComplete(loop,
                                             engine->dispatcher().dispatch(std::make_shared<OrvantaAPI::ExportCommand>(
                                                 OrvantaAPI::ExportFields{.outputURL = movie, .preset = preset})),
                                             300s);
        return result.isFailure() ? result.error().message() : "";
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline fs::path picture;
};

TEST_F(ExportSoundTest, AnEqualisedPannedTrackExportsAtTheLevelsTheMixerMeters) {
    const auto tone = TestSupport::makeToneAudio(*folder / "tone.wav", {.seconds = 3.0, .frequency = 1000});
    const auto track = placeOverPicture(tone, Rational(3, 1));
    // A cut of 24 dB right at the tone, and the track half way to the right.
    auto& effects = engine->audioEffects();
    const auto eq = effects.addBuiltInEffect(track, "builtin.audio.parametricEQ");
    ASSERT_TRUE(eq);
    ASSERT_EQ(effects.setEffectParameter(track, *eq, "midFrequency", 1000), std::nullopt);
    ASSERT_EQ(effects.setEffectParameter(track, *eq, "midGain", -24), std::nullopt);
    engine->audio().setEffectChain(effects.chain(track), track);
    OrvantaAPI::liveTimeline(*engine).audioTracks().at(0)->setPan(0.5);
    ASSERT_TRUE(loop.runUntil([&] { return engine->playbackRebuildCount() > 0; }, 60s));

    // What the meters show once the tone plays steadily. The first blocks with sound (the tone's onset, a step
    // the cut lets through, and the filter's settling) are passed over and the next ones metered, counted
    // from the sound's arrival rather than by time: on a loaded machine the sound may reach the mixer long
    // after playing starts. A silent block (sound not decoded in time) starts the count over.
    constexpr int settlingBlocks = 24;
    constexpr int meteredBlocks = 56;
    constexpr float silence = 1e-4f;  // -80 dBFS
    std::atomic<float> left{0}, right{0};
    std::atomic<int> withSound{0}, taken{0};
    auto& mixer = engine->audioMixer();
    mixer.installMeteringTap(512, [&](float l, float r) {
        // The render thread is the only writer.
        if (taken.load() >= meteredBlocks) return;
        if (std::max(l, r) < silence) {
            withSound = 0;
            taken = 0;
            left = 0;
            right = 0;
        } else if (withSound.fetch_add(1) >= settlingBlocks) {
            left = std::max(left.load(), l);
            right = std::max(right.load(), r);
            taken.fetch_add(1);
        }
    });
    // The tap writes into this test's locals: it goes however the test ends.
    struct TapRemoval {
        AudioEngine::AudioMixer& mixer;
        ~TapRemoval() { mixer.removeMeteringTap(); }
    } tapRemoval{mixer};
    Platform::Core::runUntilComplete(loop, engine->transport().seek(Rational(1, 2)), 60s);
    engine->transport().play();
    ASSERT_TRUE(loop.runUntil([&] { return taken.load() >= meteredBlocks; }, 60s))
        << "blocks with sound in a row: " << withSound.load();
    engine->transport().pause();
    mixer.removeMeteringTap();
    const ChannelPeaks metered{left.load(), right.load()};
    // The meters show the cut and the pan law (the far side 3 dB down), so the two roads are compared on
    // the sound the user set up.
    const double cut = stereoToneAmplitude * std::pow(10.0, -24.0 / 20.0);
    ASSERT_NEAR(decibels(metered.right), decibels(cut), 1.0);
    ASSERT_NEAR(decibels(metered.left), decibels(cut * std::cos(std::numbers::pi / 4)), 1.0);

    TestSupport::TempDir out;
    ASSERT_EQ(exportTo(out / "eq.mp4", OrvantaAPI::ExportPreset::h264_1080p), "");
    const auto samples = decodedAudio(out / "eq.mp4");
    ASSERT_GE(samples.size(), 2u * 48000 * 5 / 2);
    ChannelPeaks exported;
    for (std::size_t frame = 24000; frame < 48000 * 5 / 2; ++frame) {
        exported.left = std::max(exported.left, static_cast<double>(std::abs(samples[2 * frame])));
        exported.right = std::max(exported.right, static_cast<double>(std::abs(samples[2 * frame + 1])));
    }
    EXPECT_NEAR(decibels(exported.left), decibels(metered.left), 0.5) << "left";
    EXPECT_NEAR(decibels(exported.right), decibels(metered.right), 0.5) << "right";
}

// An AAC source's encoder delay is skipped exactly once on the export's road too: the movie's first samples
// (16-bit PCM, so nothing is encoded away) are ffmpeg's own decoding of the source, full from the first
// millisecond.
TEST_F(ExportSoundTest, AnAacSourceStartsWholeInTheExport) {
    const auto m4a = TestSupport::makeToneAudio(*folder / "tone.m4a", {.seconds = 1.0, .codec = "aac"});
    (void)placeOverPicture(m4a, Rational(1, 1));
    const auto reference = decodedAudio(m4a);
    ASSERT_GE(reference.size(), 2u * 960);

    TestSupport::TempDir out;
    ASSERT_EQ(exportTo(out / "aac.mov", OrvantaAPI::ExportPreset::proresProxy), "");
    const auto samples = decodedAudio(out / "aac.mov");
    ASSERT_GE(samples.size(), 2u * 960);
    double worst = 0;
    for (std::size_t i = 0; i < 2 * 960; ++i)
        worst = std::max(worst, std::abs(static_cast<double>(samples[i]) - reference[i]));
    EXPECT_LT(worst, 1e-4) << "the first 20 ms";
    double sum = 0;
    for (std::size_t frame = 0; frame < 48; ++frame) sum += samples[2 * frame] * samples[2 * frame];
    EXPECT_GT(std::sqrt(sum / 48), 0.3 * stereoToneAmplitude) << "the first millisecond is at the tone's level";
}

// A camera's sound that starts after its picture (here 0.3 s, an empty edit in a MOV) keeps its place in the
// export: silence up to 0.3 s, then the tone, as ffmpeg plays the file.
TEST_F(ExportSoundTest, SoundStartingAfterThePictureKeepsItsPlace) {
    const auto late = TestSupport::makeLateSoundMovie(*folder / "late.mov", "pcm_s16le");
    (void)placeOverPicture(late, Rational(1, 1));

    TestSupport::TempDir out;
    ASSERT_EQ(exportTo(out / "late.mov", OrvantaAPI::ExportPreset::proresProxy), "");
    const auto samples = decodedAudio(out / "late.mov");
    const auto loud = std::find_if(samples.begin(), samples.end(), [](float v) { return std::abs(v) > 0.05f; });
    ASSERT_NE(loud, samples.end());
    EXPECT_NEAR(static_cast<double>(loud - samples.begin()) / 2 / 48000, 0.3, 0.001) << "the tone's onset, in seconds";
}

}  // namespace
