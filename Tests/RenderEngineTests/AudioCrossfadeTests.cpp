// A transition between two clips with sound crossfades it: over the transition's span, centred on the cut, the
// outgoing sound fades out and the incoming one fades in along equal-power curves, with no step anywhere; where
// a clip's sound runs out the crossfade keeps to what both sides can fill. Heard as the export renders a track and
// as the player does.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Media/CompositionAudio.h"
#include "Platform/Media/Internal/PlaybackAudio.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "RenderEngine/CompositionBuilder.h"
#include "Support/MediaFixtures.h"
#include "Support/SineLevel.h"
#include "Support/TempDir.h"

namespace RenderEngine {
namespace {

using Builder = CompositionBuilder;
using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Uuid;

constexpr int rate = 48000;
// The fixtures' sine, mono, spread to both channels at its level.
constexpr double toneLevel = 0.125;

class AudioCrossfade : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = new TestSupport::TempDir();
        const auto tone = [](const char* name, double frequency, double seconds) {
            return std::make_shared<const Platform::Media::MediaAsset>(TestSupport::makeToneAudio(
                directory->path() / name, {.channels = 1, .seconds = seconds, .frequency = frequency}));
        };
        low = tone("low.wav", 440, 3);
        high = tone("high.wav", 660, 3);
        shortLow = tone("short-low.wav", 440, 2.2);
    }
    static void TearDownTestSuite() { delete directory; }

    static inline TestSupport::TempDir* directory = nullptr;
    static inline std::shared_ptr<const Platform::Media::MediaAsset> low, high, shortLow;
};

Builder::ClipBuildData clipOf(std::shared_ptr<const Platform::Media::MediaAsset> asset, Rational start,
                              Rational sourceIn, Rational length) {
    Builder::ClipBuildData clip;
    clip.clipID = Uuid::random();
    clip.asset = std::move(asset);
    clip.startTime = start;
    clip.sourceIn = sourceIn;
    clip.sourceOut = sourceIn + length;
    return clip;
}

// Two clips meeting at 2 s, joined by a one-second transition: the 440 Hz tone from 0, then the 660 Hz one from
// `incomingIn` of its file (15/16 s: its first sample there is at the bottom of its wave, so a hard cut steps).
Builder::TrackBuildData joined(std::shared_ptr<const Platform::Media::MediaAsset> outgoing,
                               std::shared_ptr<const Platform::Media::MediaAsset> incoming,
                               Rational incomingIn = Rational(15, 16)) {
    Builder::TrackBuildData track;
    track.trackID = Uuid::random();
    const auto a = clipOf(std::move(outgoing), Rational(0, 1), Rational(0, 1), Rational(2, 1));
    const auto b = clipOf(std::move(incoming), Rational(2, 1), incomingIn, Rational(2, 1));
    track.clips = {a, b};
    track.transitions.emplace_back(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(), Rational(1, 1),
                                   a.clipID, b.clipID);
    return track;
}

Builder::CompositionResult buildSound(std::vector<Builder::TrackBuildData> tracks,
                                      CompositionBuildCache* cache = nullptr) {
    Builder builder;
    return Platform::Core::syncWait(builder.buildComposition({}, std::move(tracks), {64, 48}, Rational(1, 25), cache));
}

// The left channel of the build's first audio track from frame 0 to `seconds`, as the export renders it.
std::vector<float> exportedLeft(const Builder::CompositionResult& built, double seconds = 4.0) {
    Platform::Media::CompositionAudio audio(*built.composition, built.audioMix, rate, 2);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> interleaved(frames * 2);
    // In blocks of the offline mixer's size.
    for (std::size_t first = 0; first < frames; first += 1024) {
        const std::size_t count = std::min<std::size_t>(1024, frames - first);
        audio.render(audio.trackIDs().front(), static_cast<std::int64_t>(first),
                     std::span(interleaved).subspan(first * 2, count * 2));
    }
    std::vector<float> left(frames);
    for (std::size_t i = 0; i < frames; ++i) left[i] = interleaved[2 * i];
    return left;
}

// The amplitude of the sine at `frequency` over the 50 ms around `seconds`.
double amplitudeAround(const std::vector<float>& left, double seconds, double frequency) {
    return TestSupport::sineAmplitudeAround(left, rate, seconds, frequency);
}

// The largest step between neighbouring samples over [from, to) seconds.
double largestStep(const std::vector<float>& left, double from, double to) {
    const auto first = static_cast<std::size_t>(from * rate);
    return TestSupport::largestStep(std::span(left).subspan(first, static_cast<std::size_t>(to * rate) - first));
}

// Neither tone's slope reaches this: their sum, each at its share, moves by less than a full 660 Hz sine would
// at 1.42 times the level. A cut between them on the bottom of the 660 Hz wave steps by the whole level.
const double smoothStep = toneLevel * 1.42 * 2 * std::numbers::pi * 660 / rate;

TEST_F(AudioCrossfade, ATransitionBlendsTheSoundAlongEqualPowerCurves) {
    struct Case {
        const char* what;
        std::shared_ptr<const Platform::Media::MediaAsset> outgoing;
        Rational incomingIn;
        double from, to;  // where the crossfade runs
    };
    const Case cases[] = {
        {"handles on both sides", low, Rational(15, 16), 1.5, 2.5},
        // The outgoing file's sound ends 0.2 s past the cut: the crossfade ends there.
        {"a short tail", shortLow, Rational(15, 16), 1.5, 2.2},
        // The incoming clip starts 0.1 s into its file: the crossfade starts 0.1 s before the cut.
        {"a short head", low, Rational(1, 10), 1.9, 2.5},
        // Nothing before the incoming clip: the crossfade starts at the cut.
        {"no head", low, Rational(0, 1), 2.0, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto built = buildSound({joined(c.outgoing, high, c.incomingIn)});
        ASSERT_EQ(built.audioMix->trackHandles.size(), 1u) << "the handles go on a track of their own";
        const std::vector<float> left = exportedLeft(built);
        EXPECT_LT(largestStep(left, 0.5, 3.5), smoothStep) << "no step anywhere";
        for (const double progress : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            // (Measured 25 ms inside the crossfade at its ends, where the window still lies within it.)
            const double at = std::clamp(c.from + progress * (c.to - c.from), c.from + 0.025, c.to - 0.025);
            const double p = (at - c.from) / (c.to - c.from);
            SCOPED_TRACE("at " + std::to_string(at) + " s");
            EXPECT_NEAR(amplitudeAround(left, at, 440), toneLevel * std::cos(p * std::numbers::pi / 2),
                        0.03 * toneLevel);
            EXPECT_NEAR(amplitudeAround(left, at, 660), toneLevel * std::sin(p * std::numbers::pi / 2),
                        0.03 * toneLevel);
        }
        // Before and after it, each clip alone at its level.
        EXPECT_NEAR(amplitudeAround(left, c.from - 0.1, 440), toneLevel, 0.01 * toneLevel);
        EXPECT_LT(amplitudeAround(left, c.from - 0.1, 660), 0.01 * toneLevel);
        EXPECT_NEAR(amplitudeAround(left, c.to + 0.1, 660), toneLevel, 0.01 * toneLevel);
        EXPECT_LT(amplitudeAround(left, c.to + 0.1, 440), 0.01 * toneLevel);
    }
}

TEST_F(AudioCrossfade, AtTheCutBothSoundsAreAtTheEqualPowerLevel) {
    const std::vector<float> left = exportedLeft(buildSound({joined(low, high)}));
    const double equalPower = 20 * std::log10(toneLevel * std::sqrt(0.5));
    EXPECT_NEAR(20 * std::log10(amplitudeAround(left, 2.0, 440)), equalPower, 0.25);
    EXPECT_NEAR(20 * std::log10(amplitudeAround(left, 2.0, 660)), equalPower, 0.25);
}

TEST_F(AudioCrossfade, ClipsThatCannotBlendKeepTheirCut) {
    const auto silentMovie = std::make_shared<const Platform::Media::MediaAsset>(
        TestSupport::makeIndexedVideo(directory->path() / "silent.mp4", {.width = 64, .height = 48, .seconds = 3}));
    struct Case {
        const char* what;
        Builder::TrackBuildData track;
    };
    auto apart = joined(low, high);
    apart.clips[1].startTime = Rational(5, 2);  // they no longer meet
    auto tooLong = joined(low, high);
    tooLong.transitions.front().setDuration(Rational(5, 1));
    auto noSound = joined(low, silentMovie);
    auto muted = joined(low, high);
    muted.isMuted = true;
    const Case cases[] = {{"clips apart", apart},
                          {"longer than its clips", tooLong},
                          {"a clip without sound", noSound},
                          {"a muted track", muted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto built = buildSound({c.track});
        EXPECT_TRUE(built.audioMix->trackHandles.empty());
        EXPECT_EQ(built.composition->tracks().size(), 1u);
    }
}

// A clock that moves only when the test moves it, as the sink's device would.
class SteppedClock final : public Platform::Media::PlaybackClock {
public:
    std::int64_t now() const override { return now_.load(); }
    void advance(std::int64_t nanoseconds) { now_ += nanoseconds; }

private:
    std::atomic<std::int64_t> now_{1'000'000'000};
};

TEST_F(AudioCrossfade, PlaybackHearsWhatTheExportRenders) {
    const auto built = buildSound({joined(low, high)});
    ASSERT_EQ(built.audioMix->trackHandles.size(), 1u);
    const std::vector<float> exported = exportedLeft(built);

    // The player's sound from 1.25 s, pulled block by block with the decoding done in between, as its worker
    // does ahead of the device.
    Platform::Media::Internal::PlaybackAudio playback;
    playback.setTracks(built.composition, built.audioMix);
    EXPECT_EQ(playback.trackIDs().size(), 1u) << "the handle track is heard with its track, not on its own";
    const auto clock = std::make_shared<SteppedClock>();
    const Platform::Media::CompositionTrackID track = playback.trackIDs().front();
    constexpr int block = 480;
    std::vector<float> output(block * 2);
    float* const outputs[1] = {output.data()};
    const auto pull = [&] {
        playback.render({clock->now(), rate, 2, block}, std::span(&track, 1), outputs);
        clock->advance(std::int64_t{block} * 1'000'000'000 / rate);
    };
    pull();  // learns the sink's format
    playback.setTiming({clock, clock->now(), MediaTime(5, 4), 1.0}, true);
    std::vector<float> played;
    for (int i = 0; i < 300; ++i) {  // to 4.25 s
        playback.fillAhead();
        pull();
        for (int frame = 0; frame < block; ++frame) played.push_back(output[static_cast<std::size_t>(2 * frame)]);
    }
    double largest = 0;
    for (std::size_t i = 0; i < played.size() && 60000 + i < exported.size(); ++i)
        largest = std::max(largest, double(std::abs(played[i] - exported[60000 + i])));
    EXPECT_LT(largest, 1e-3 * toneLevel);
}

TEST_F(AudioCrossfade, ABuildFromTheLastOneSoundsAsABuildFromNothing) {
    CompositionBuildCache cache;
    auto track = joined(low, high);
    const auto transition = track.transitions.front();
    track.transitions.clear();
    const auto compare = [&](const char* what) {
        SCOPED_TRACE(what);
        const auto incremental = buildSound({track}, &cache);
        const auto full = buildSound({track});
        EXPECT_EQ(incremental.composition->tracks().size(), full.composition->tracks().size());
        EXPECT_EQ(incremental.audioMix->trackHandles, full.audioMix->trackHandles);
        EXPECT_EQ(exportedLeft(incremental), exportedLeft(full));
    };
    compare("a cut");
    track.transitions.push_back(transition);
    compare("the transition added");
    compare("unchanged");
    track.clips.push_back(clipOf(low, Rational(5, 1), Rational(0, 1), Rational(1, 2)));
    compare("a clip added after them");
    track.clips[1].volume = 0.5f;
    compare("the incoming clip quieter");
    track.transitions.clear();
    compare("the transition removed");
}

}  // namespace
}  // namespace RenderEngine
